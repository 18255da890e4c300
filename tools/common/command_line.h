// The command line as every tool parses it, and the check of its numeric options.
#pragma once

#include <CLI/CLI.hpp>

// Parses argv into `app`, with the same options on every build: a path that starts with a slash
// is no option on Windows either. False when the line asked for help or for --version ("TOOL
// VERSION", the tool named by argv[0] as ToolMain passes it), which is printed. A line the parser
// refuses is a ToolError with kExitUsage.
bool ParseCommandLine(CLI::App& app, int argc, char** argv);

// Takes text that is a finite number from `min` to `max`, both included. NaN, the infinities,
// text that is not wholly a number and numbers outside the range are refused, with a message
// that names the text and the range.
CLI::Validator NumberInRange(double min, double max);
