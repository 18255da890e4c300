// The terminal's size and kind on Linux: any terminal takes the cursor movements and UTF-8.
#include "tools/display/terminal_frame.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// What a terminal that does not tell its size is taken to be.
constexpr TerminalSize kUnknownSize{80, 24};

}  // namespace

// Every terminal draws alike: nothing to keep.
struct TerminalFrame::State {};

TerminalFrame::TerminalFrame(std::FILE* out) : out_(out) {}

TerminalFrame::~TerminalFrame() { Erase(); }

TerminalSize TerminalFrame::Size() const {
    winsize window{};
    if (ioctl(fileno(out_), TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) return kUnknownSize;
    return TerminalSize{window.ws_col, window.ws_row};
}

bool TerminalFrame::Plain() const { return false; }

std::string TerminalFrame::Rewind(bool resized) { return SequencesBack(resized); }

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
