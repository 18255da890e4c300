#include "tools/common/command_line.h"

#include "tools/common/tool_error.h"

bool ParseCommandLine(CLI::App& app, int argc, char** argv) {
    app.allow_windows_style_options(false);
    // The parse sets the app's name from argv[0] before it reaches the flag.
    app.set_version_flag(
        "--version", [&app] { return app.get_name() + " " VEDUDUZO_VERSION; }, "Print the tool's version and exit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& helpOrVersion) {
        app.exit(helpOrVersion);
        return false;
    } catch (const CLI::ParseError& failure) {
        throw ToolError(std::string(failure.what()) + " (--help lists the options)", kExitUsage);
    }
    return true;
}
