/*
 * Fits a view's lines to the terminal and writes them over the frame drawn before. Draw gets the
 * cut lines from FitFrame, turns them into ASCII where Plain says so, and compares the outcome
 * with the last frame kept in lines_ and size_. Only a difference is written, after the text
 * Rewind returns for that old frame. Measuring, cutting and replacing characters all walk the text
 * through Decode and Columns, so they agree on its width.
 */
#include "tools/display/terminal_frame.h"

#include "platform/text.h"
#include "tools/common/console_text.h"

namespace {

struct Character {
    size_t bytes;  // the length of its encoding, 1 for a byte that begins none
    char32_t code;
    bool valid;
};

// A byte that begins no sequence comes back with length 1, so the loops over a text step past it
// and go on with the next byte.
Character Decode(std::string_view text, size_t at) {
    std::optional<platform_text::Utf8Sequence> sequence = platform_text::DecodeUtf8(text.substr(at));
    if (!sequence) return {1, 0, false};
    return {sequence->length, sequence->code, true};
}

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// Invalid bytes and control characters count as one column because CutToColumns puts a single '?'
// in their place.
int Columns(const Character& c) { return c.valid && !IsControl(c.code) && IsWide(c.code) ? 2 : 1; }

}  // namespace

int TextColumns(std::string_view text) {
    int columns = 0;
    for (size_t at = 0; at < text.size();) {
        Character c = Decode(text, at);
        columns += Columns(c);
        at += c.bytes;
    }
    return columns;
}

std::string CutToColumns(std::string_view text, int columns) {
    std::string cut;
    int used = 0;
    for (size_t at = 0; at < text.size();) {
        Character c = Decode(text, at);
        used += Columns(c);
        // A wide character that would cross the limit is left out whole: an "a" and two wide
        // characters cut to 4 columns keep 1 + 2 = 3.
        if (used > columns) break;
        if (c.valid && !IsControl(c.code))
            cut.append(text.substr(at, c.bytes));
        else
            cut += '?';
        at += c.bytes;
    }
    return cut;
}

std::string PlainCharacters(std::string_view text) {
    std::string plain;
    for (size_t at = 0; at < text.size();) {
        Character c = Decode(text, at);
        at += c.bytes;
        // ASCII control characters pass unchanged here; in Draw, CutToColumns has already replaced
        // them.
        if (c.valid && c.code < 0x80) {
            plain += char(c.code);
            continue;
        }
        char shown = '?';
        if (c.valid && c.code >= 0x2581 && c.code <= 0x2583) shown = '.';
        if (c.valid && c.code >= 0x2584 && c.code <= 0x2587) shown = ':';
        if (c.valid && c.code == 0x2588) shown = '#';
        if (c.valid && c.code == 0x2502) shown = '|';
        if (c.valid && c.code == 0x2500) shown = '-';
        if (c.valid && c.code == 0x2514) shown = '+';
        if (c.valid && c.code == 0x00B7) shown = '-';
        if (c.valid && c.code == 0x2192) shown = '>';
        // A wide character becomes two '?', so a line cut to the terminal's width keeps that
        // width.
        plain.append(size_t(Columns(c)), shown);
    }
    return plain;
}

std::vector<std::string> FitFrame(const ViewLayout& view, const std::string& status, TerminalSize size) {
    if (size.columns < 1 || size.rows < 1) return {};
    std::vector<std::string> lines = view(size);
    // A view with too many lines is replaced whole, not cut at the bottom; the one status line
    // fits, as there is at least one row.
    if (lines.empty() || lines.size() > size_t(size.rows)) lines = {status};
    for (std::string& line : lines) line = CutToColumns(line, size.columns);
    return lines;
}

std::string TerminalFrame::SequencesBack(bool resized) const {
    // The terminal may have rewrapped the old frame: start again from the top.
    if (resized) return "\x1b[H\x1b[J";
    // The cursor rests at the end of the frame's last line.
    std::string text = "\r";
    // A frame of 5 lines needs 4 steps up. One line needs none, and the sequence is left out
    // because terminals take a count of 0 as 1.
    if (lines_.size() > 1) text += "\x1b[" + std::to_string(lines_.size() - 1) + "A";
    return text + "\x1b[J";
}

void TerminalFrame::Erase() {
    if (drawn_ && !lines_.empty()) WriteText(out_, Rewind(false));
}

void TerminalFrame::Draw(const ViewLayout& view, const std::string& status) {
    TerminalSize size = Size();
    std::vector<std::string> lines = FitFrame(view, status, size);
    if (Plain())
        for (std::string& line : lines) line = PlainCharacters(line);
    if (drawn_ && size == size_ && lines == lines_) return;
    // Rewind reads lines_, the frame still on the terminal, so it must run before lines_ is
    // replaced below.
    std::string text = drawn_ ? Rewind(size != size_) : "";
    // No newline after the last line: a frame as tall as the terminal must not scroll it.
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    WriteText(out_, text);
    drawn_ = true;
    size_ = size;
    lines_ = std::move(lines);
}
