// The one failure the tools report: a line on standard error, and the exit status it ends with.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

// The exit statuses every tool ends with.
inline constexpr int kExitSuccess = 0;
// The run failed: the one line on standard error says why.
inline constexpr int kExitFailure = 1;
// The command line: one the parser refuses, or an argument that names nothing the tool can act
// on (an endpoint, say).
inline constexpr int kExitUsage = 2;

class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message, int status = kExitFailure)
        : std::runtime_error(message), status_(status) {}

    int Status() const { return status_; }

private:
    int status_;
};

// "cannot read NAME: WHY" and "cannot write NAME: WHY", the name as PathText prints it.
ToolError CannotRead(const std::string& name, const std::string& why);
ToolError CannotWrite(const std::string& name, const std::string& why);

// A tool's main: the body's exit status, run on the arguments in UTF-8 (Utf8Arguments) with TOOL
// first in place of the program's path, or "TOOL: message" on standard error and the failure's
// status when it throws.
int ToolMain(const char* tool, int argc, char** argv, const std::function<int(int argc, char** argv)>& body);
