/*
 * Forks a tool with its output sent to two files in a fresh temporary folder, so that it cannot
 * block on a full pipe and can be watched while it runs. Collect reads both files, then removes
 * the folder, so a run is finished once and its output looked at before that.
 */
#include "tests/tools/tool_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

ToolRun RunTool(const std::vector<std::string>& argv) { return StartedTool(argv).Finish(); }

StartedTool::StartedTool(const std::vector<std::string>& argv, rlim_t fileSizeLimit) {
    char pattern[] = "/tmp/tool_run.XXXXXX";
    std::string folder = mkdtemp(pattern);
    outPath_ = folder + "/out";
    errPath_ = folder + "/err";
    pid_ = fork();
    if (pid_ == 0) {
        int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int none = open("/dev/null", O_RDONLY);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        dup2(none, STDIN_FILENO);
        // The limit outlasts execv; a write past it raises SIGXFSZ, which by default ends the
        // tool.
        rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails; _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
}

ToolRun StartedTool::Finish() {
    int status = 0;
    waitpid(pid_, &status, 0);
    return Collect(status);
}

ToolRun StartedTool::FinishWithin(int seconds) {
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) return Collect(status);
        usleep(10000);
    }
    // A tool that ended since the last poll stays unreaped, so the pid is still its own and Finish
    // gets its real status.
    kill(pid_, SIGKILL);
    return Finish();
}

bool StartedTool::AwaitOutput(int seconds) const {
    for (int waited = 0; waited < seconds * 100; ++waited) {
        if (!ReadFile(outPath_).empty()) return true;
        usleep(10000);
    }
    return false;
}

std::string StartedTool::ErrorsSoFar() const { return ReadFile(errPath_); }

ToolRun StartedTool::Collect(int status) {
    // A tool ended by a signal gives 128 plus its number: SIGKILL, 9, gives 137.
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(outPath_),
                ReadFile(errPath_)};
    std::filesystem::remove_all(std::filesystem::path(outPath_).parent_path());
    return run;
}

std::string SummaryEntry(const std::string& summary, const std::string& label) {
    // Labels fill a 12-column field, so `label` must not be longer: "input" gets seven spaces.
    const std::string lead = label + std::string(12 - label.size(), ' ');
    const std::string indent(12, ' ');
    std::string entry;
    bool inside = false;
    for (const std::string& line : Lines(summary)) {
        // A repeated label starts the entry afresh, so the last one counts.
        if (line.rfind(lead, 0) == 0) {
            entry = line.substr(12);
            inside = true;
        } else if (inside && line.rfind(indent, 0) == 0) {
            entry.append(" ").append(line, 12);
        } else {
            inside = false;
        }
    }
    return entry;
}
