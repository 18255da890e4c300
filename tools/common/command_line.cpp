/*
 * Runs the CLI11 parse for a tool and builds the range check that numeric options attach to
 * themselves. A request for help or the version is printed and ends in false, while a refused line
 * leaves as a ToolError with the usage status. A refusal by the range check takes that same way
 * out, since CLI11 raises it as a ParseError during the parse.
 */
#include "tools/common/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/common/tool_error.h"

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.15g", value);
    return text;
}

}  // namespace

bool ParseCommandLine(CLI::App& app, int argc, char** argv) {
    app.allow_windows_style_options(false);
    // The parse sets the app's name from argv[0] before it reaches the flag.
    app.set_version_flag(
        "--version", [&app] { return app.get_name() + " " VEDUDUZO_VERSION; }, "Print the tool's version and exit");
    try {
        // Success derives from ParseError, so its handler has to stand first, or --help would end
        // as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::Success& helpOrVersion) {
        app.exit(helpOrVersion);
        return false;
    } catch (const CLI::ParseError& failure) {
        throw ToolError(std::string(failure.what()) + " (--help lists the options)", kExitUsage);
    }
    return true;
}

CLI::Validator NumberInRange(double min, double max) {
    std::string range = Number(min) + " to " + Number(max);
    // Range comparisons alone let NaN through: every comparison with it is false.
    auto check = [min, max, range](const std::string& text) -> std::string {
        const char* begin = text.c_str();
        char* end = nullptr;
        errno = 0;
        double value = std::strtod(begin, &end);
        // strtod stops at the first character it cannot use: "12x" leaves `end` one short of the
        // text's end and is refused.
        bool number = !text.empty() && end == begin + text.size() && errno != ERANGE;
        if (!number || !std::isfinite(value) || value < min || value > max)
            return text + " is not a number from " + range;
        return {};
    };
    return CLI::Validator(check, "NUMBER in [" + range + "]");
}
