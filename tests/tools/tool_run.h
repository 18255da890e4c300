// Runs a built tool as a separate process and keeps what it printed.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/test_files.h"
#include "tests/tools/tool_failure.h"

ToolRun RunTool(const std::vector<std::string>& argv);

// The same, started in the background: Finish waits for it. `fileSizeLimit` is the largest file
// the tool may write, in bytes (ulimit -f).
class StartedTool {
public:
    explicit StartedTool(const std::vector<std::string>& argv, rlim_t fileSizeLimit = RLIM_INFINITY);
    pid_t pid() const { return pid_; }
    ToolRun Finish();
    // Finish, for a tool that must end by itself: one still running after `seconds` is killed
    // (exit code 128 + SIGKILL), so that a hang fails the test instead of stalling it.
    ToolRun FinishWithin(int seconds);
    // Waits up to `seconds` for the tool's first output on standard output: a point it reaches
    // only after setting up what comes before it (its interrupt handlers, say). False on timeout.
    bool AwaitOutput(int seconds) const;
    // What the tool has written on standard error so far.
    std::string ErrorsSoFar() const;

private:
    ToolRun Collect(int status);

    std::string outPath_;
    std::string errPath_;
    pid_t pid_;
};

// The text of a summary's entry: its label's line and the indented lines under it, joined by
// spaces; empty when no line has the label.
std::string SummaryEntry(const std::string& summary, const std::string& label);
