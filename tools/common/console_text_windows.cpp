/*
 * Fetches the arguments from the system as UTF-16 and sends text out by one of two ways, chosen at
 * each write by whether the stream is a console.
 */
#include "tools/common/console_text.h"

#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

std::vector<std::string> Utf8Arguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) throw ToolError("the command line cannot be read");
    std::vector<std::string> arguments;
    // NarrowText throws on an unpaired surrogate, and the array from CommandLineToArgvW has to be
    // freed on that way out too.
    try {
        for (int i = 0; i < count; ++i)
            arguments.push_back(NarrowText(
                wide[i], "argument " + std::to_string(i) + " is not text: it holds an unpaired UTF-16 surrogate"));
    } catch (...) {
        LocalFree(wide);
        throw;
    }
    LocalFree(wide);
    return arguments;
}

const bool kBackslashEscaped = false;

void WriteText(std::FILE* out, const std::string& text) {
    // WriteConsoleW bypasses the stream's buffer, so text still waiting there must go first to
    // keep the order.
    std::fflush(out);
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    DWORD mode = 0;
    // Fails for a file or a pipe, which take the bytes unchanged.
    if (!GetConsoleMode(handle, &mode)) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fflush(out);
        return;
    }
    WideString wide = WideText(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
}
