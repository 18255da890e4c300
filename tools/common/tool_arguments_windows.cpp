/*
 * Ignores the arguments main received and splits the process's own UTF-16 command line instead,
 * converting each part to UTF-8.
 */
#include "tools/common/tool_arguments.h"

#include <windows.h>

#include <shellapi.h>

#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

std::vector<std::string> Utf8Arguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) throw ToolError("the command line cannot be read");
    std::vector<std::string> arguments;
    try {
        for (int i = 0; i < count; ++i)
            arguments.push_back(NarrowText(
                wide[i], "argument " + std::to_string(i) + " is not text: it holds an unpaired UTF-16 surrogate"));
    } catch (...) {
        // The array comes from the system and has no owner that frees it, so a failed conversion
        // must release it before the error goes on.
        LocalFree(wide);
        throw;
    }
    LocalFree(wide);
    return arguments;
}
