#include "tools/common/command_line.h"

#include "tools/common/tool_error.h"

bool ParseCommandLine(CLI::App& app, int argc, char** argv) {
    app.allow_windows_style_options(false);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        app.exit(help);
        return false;
    } catch (const CLI::ParseError& failure) {
        throw ToolError(std::string(failure.what()) + " (--help lists the options)", kExitUsage);
    }
    return true;
}
