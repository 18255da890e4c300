// A view redrawn in place on a terminal and fitted to it: the terminal's size is read again
// before every draw, and nothing is written past its last column or its last row, so that the
// scrollback above the view is left alone. A terminal that shows the cursor's sequences as text
// (a Windows console of older Windows, or Wine's) is redrawn through the platform's own calls
// instead, in PlainCharacters.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TerminalSize {
    int columns;
    int rows;
    bool operator==(const TerminalSize&) const = default;
};

// A view's lines for a terminal of the given size; none when the view does not fit in it.
using ViewLayout = std::function<std::vector<std::string>(TerminalSize)>;

// What goes on a terminal of `size`: the view's lines when it has some and no more than the rows,
// each cut at the last column; otherwise the one line `status`, cut likewise. Nothing when the
// terminal has no rows or no columns.
std::vector<std::string> FitFrame(const ViewLayout& view, const std::string& status, TerminalSize size);

// The columns UTF-8 text takes: two for each East Asian wide character, one for anything else.
int TextColumns(std::string_view text);
// The text up to `columns` columns, control characters and bytes that are not UTF-8 shown as '?',
// so that nothing in it moves the cursor.
std::string CutToColumns(std::string_view text, int columns);
// The text with what a console without Unicode fonts may not show in ASCII, column for column:
// the bars' eighths as '.' (below half), ':' (half or more) and '#' (full), the axis lines as
// '|', '-' and '+', the progress bar's dots as '-', an arrow as '>', any other character past
// ASCII as '?'.
std::string PlainCharacters(std::string_view text);

class TerminalFrame {
public:
    // Finds out how the terminal behind `out` draws: on Windows it tries a sequence on the console.
    explicit TerminalFrame(std::FILE* out);
    TerminalFrame(const TerminalFrame&) = delete;
    TerminalFrame& operator=(const TerminalFrame&) = delete;
    // Erases the frame, leaving the cursor where its first line began: what follows takes its place.
    ~TerminalFrame();

    // Redraws the view fitted to the terminal's size now; writes nothing when neither the lines
    // nor the size changed since the last draw.
    void Draw(const ViewLayout& view, const std::string& status);

private:
    struct State;  // the platform's terminal
    TerminalSize Size() const;
    // Whether the terminal takes no sequences and only PlainCharacters.
    bool Plain() const;
    // Back to the start of the frame's first line, erasing it and what is below, or from the top
    // of the terminal when `resized`: as text to write, or done at once through the platform.
    std::string Rewind(bool resized);
    // Rewind's text where the terminal takes the sequences.
    std::string SequencesBack(bool resized) const;
    // What the destructor does.
    void Erase();

    std::FILE* out_;
    std::unique_ptr<State> state_;
    bool drawn_ = false;
    TerminalSize size_{0, 0};
    std::vector<std::string> lines_;
};

// True when standard output is a terminal (a console on Windows).
bool StdoutIsTerminal();
