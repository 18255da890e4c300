// The terminal's size and kind on Linux: any terminal takes the cursor movements and UTF-8.
#include "tools/display/terminal_frame.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "tools/common/console_text.h"

namespace {

// What a terminal that does not tell its size is taken to be.
constexpr TerminalSize kUnknownSize{80, 24};

}  // namespace

TerminalFrame::TerminalFrame(std::FILE* out) : out_(out) {}

TerminalSize TerminalFrame::Size() const {
    winsize window{};
    if (ioctl(fileno(out_), TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) return kUnknownSize;
    return TerminalSize{window.ws_col, window.ws_row};
}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::string TerminalFrame::Rewind(bool resized) { return SequencesBack(lines_.size(), resized); }

void TerminalFrame::Write(const std::string& text) { WriteText(out_, text); }
