// The command line as every tool parses it.
#pragma once

#include <CLI/CLI.hpp>

// Parses argv into `app`, with the same options on every build: a path that starts with a slash
// is no option on Windows either. False when the line asked for help or for --version ("TOOL
// VERSION", the tool named by argv[0] as ToolMain passes it), which is printed. A line the parser
// refuses is a ToolError with kExitUsage.
bool ParseCommandLine(CLI::App& app, int argc, char** argv);
