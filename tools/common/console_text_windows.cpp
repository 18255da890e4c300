/*
 * Asks for the handle's console mode on each call: a handle that has one gets UTF-16, while a file
 * or pipe fails the query and gets the bytes.
 */
#include "tools/common/console_text.h"

#include <windows.h>

#include <io.h>

#include "tools/common/wide_text.h"

void WriteText(std::FILE* out, const std::string& text) {
    // Text still in the C buffer must leave first, because WriteConsoleW bypasses that buffer and
    // would overtake it.
    std::fflush(out);
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fflush(out);
        return;
    }
    WideString wide = WideText(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
}
