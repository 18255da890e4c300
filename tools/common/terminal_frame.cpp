#include "tools/common/terminal_frame.h"

#include <unistd.h>

void TerminalFrame::Draw(const std::vector<std::string>& lines) {
    std::string text;
    // Back to the first line of the previous frame, then overwrite line by line.
    if (drawnLines_) text += "\x1b[" + std::to_string(drawnLines_) + "F";
    for (const std::string& line : lines) text += line + "\x1b[K\n";
    text += "\x1b[J";
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
    drawnLines_ = lines.size();
}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
