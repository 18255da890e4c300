// The console's size and kind on Windows. Text goes to a console as UTF-16, so that no code page
// is involved (and none is changed); elsewhere as the UTF-8 it is. A console may take the
// virtual-terminal mode and still show the sequences as text, as Wine's does: one is tried, and
// a console that shows it is redrawn in place through its own calls, in plain ASCII, since its
// fonts need not hold the bars' block characters either.
#include "tools/display/terminal_frame.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <string>

namespace {

// What a console that does not tell its size is taken to be.
constexpr TerminalSize kUnknownSize{80, 24};

HANDLE Console(std::FILE* out) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out))); }

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode);
}

// Writes an attribute reset, which moves no cursor where sequences are acted on; one shown as
// text is blanked again and the cursor put back.
bool ActsOnSequences(HANDLE console) {
    const WCHAR reset[] = L"\x1b[m";
    const DWORD length = DWORD(std::size(reset) - 1);
    CONSOLE_SCREEN_BUFFER_INFO before{}, after{};
    DWORD written = 0;
    if (!GetConsoleScreenBufferInfo(console, &before) || !WriteConsoleW(console, reset, length, &written, nullptr) ||
        !GetConsoleScreenBufferInfo(console, &after))
        return false;
    COORD was = before.dwCursorPosition, is = after.dwCursorPosition;
    if (was.X == is.X && was.Y == is.Y) return true;
    FillConsoleOutputCharacterW(console, L' ', length, was, &written);
    SetConsoleCursorPosition(console, was);
    return false;
}

// A console drawn on a terminal it does not own (Wine's on a Unix terminal) takes the row the
// program started on as its first, and moves the cursor to another row by the terminal's own
// numbering from the top: a frame redrawn in place would land as many rows higher as the terminal
// showed above the program (a prompt, a command line that wrapped), leaving that many of its rows
// behind. Walking the cursor down to the window's last row takes both to the same last row, the
// terminal scrolling what it showed above into its history; the cursor goes back up to where it
// was, where both now number it alike. On a console the program's own platform draws, the walk
// changes nothing.
void LineUpWithTerminal(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info)) return;
    COORD start = info.dwCursorPosition;
    std::wstring down;
    for (int row = start.Y; row < info.srWindow.Bottom; ++row) down += L"\r\n";
    DWORD written = 0;
    WriteConsoleW(console, down.c_str(), DWORD(down.size()), &written, nullptr);
    SetConsoleCursorPosition(console, start);
}

}  // namespace

struct TerminalFrame::State {
    bool sequences;  // false: the console shows them as text, and perhaps no character past ASCII
};

TerminalFrame::TerminalFrame(std::FILE* out) : out_(out) {
    HANDLE console = Console(out);
    DWORD mode = 0;
    bool sequences = GetConsoleMode(console, &mode) &&
                     SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
                     ActsOnSequences(console);
    if (!sequences) LineUpWithTerminal(console);
    state_ = std::make_unique<State>(State{sequences});
}

TerminalFrame::~TerminalFrame() { Erase(); }

TerminalSize TerminalFrame::Size() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(Console(out_), &info)) return kUnknownSize;
    TerminalSize size{info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
    return size.columns > 0 && size.rows > 0 ? size : kUnknownSize;
}

bool TerminalFrame::Plain() const { return !state_->sequences; }

std::string TerminalFrame::Rewind(bool resized) {
    if (state_->sequences) return SequencesBack(resized);
    HANDLE console = Console(out_);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Not a console after all: each frame below the one before.
    if (!GetConsoleScreenBufferInfo(console, &info)) return "\r\n";
    // Only the frame's own rows are blanked, so that nothing below it scrolls the terminal.
    int top = resized ? info.srWindow.Top : std::max(0, info.dwCursorPosition.Y - int(lines_.size()) + 1);
    int rows = resized ? info.srWindow.Bottom - top + 1 : int(lines_.size());
    COORD start{0, SHORT(top)};
    DWORD written = 0;
    FillConsoleOutputCharacterW(console, L' ', DWORD(rows) * DWORD(info.dwSize.X), start, &written);
    SetConsoleCursorPosition(console, start);
    return "";
}

bool StdoutIsTerminal() { return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }
