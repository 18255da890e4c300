// How the tools fail, checked alike by the Linux and the Windows tests: a run that ends with one
// line on standard error, and a call that throws the one tool error.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What a finished tool printed, and the status it ended with.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

std::vector<std::string> Lines(const std::string& text);

// A run the tool refused: exit status `status`, nothing on standard output, and one line on
// standard error that starts with `start` and holds `cause`. What the run must have left alone
// (its outputs, a folder) each test checks itself.
void ExpectOneLineFailure(const ToolRun& run, int status, const std::string& start, const std::string& cause);

// The message of the tool error that `call` throws, which must carry the failure status; "no
// error" when it throws none.
std::string ErrorOf(const std::function<void()>& call);
