// The console's size and kind on Windows. Where it takes virtual-terminal sequences it is
// redrawn in place, in UTF-8; a console that does not (older Windows, or no console) gets plain
// lines of ASCII, since its fonts need not hold the bars' block characters either.
#include "tools/common/terminal_frame.h"

#include <windows.h>

#include <io.h>

namespace {

// What a console that does not tell its size is taken to be.
constexpr TerminalSize kUnknownSize{80, 24};

HANDLE Console(std::FILE* out) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out))); }

}  // namespace

TerminalFrame::TerminalFrame(std::FILE* out) : out_(out) {
    HANDLE console = Console(out);
    DWORD mode = 0;
    movesCursor_ = GetConsoleMode(console, &mode) &&
                   SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    if (movesCursor_) SetConsoleOutputCP(CP_UTF8);
}

TerminalSize TerminalFrame::Size() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(Console(out_), &info)) return kUnknownSize;
    TerminalSize size{info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
    return size.columns > 0 && size.rows > 0 ? size : kUnknownSize;
}

bool StdoutIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}
