// Redraws a block of lines in place on a terminal, leaving the scrollback above it alone.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class TerminalFrame {
public:
    explicit TerminalFrame(std::FILE* out) : out_(out) {}
    void Draw(const std::vector<std::string>& lines);

private:
    std::FILE* out_;
    size_t drawnLines_ = 0;
};

// True when standard output is a terminal.
bool StdoutIsTerminal();
