#include <gtest/gtest.h>

#include "tools/apo-host/live_view.h"
#include "tools/common/spectrum_bars.h"
#include "tools/common/terminal_frame.h"

namespace {

TEST(TerminalText, ColumnsCountCharactersAndCutsKeepThemWhole) {
    struct Case {
        std::string text;
        int columns;    // what the text takes
        int cutAt;      // cut to this many columns
        std::string cut;
    };
    const Case cases[] = {
        {"abcdef", 6, 4, "abcd"},
        {"█·█·", 4, 3, "█·█"},              // three bytes each, one column each
        {"音楽ab", 6, 3, "音"},              // wide characters take two and are not split
        {"a\x1b[2Jb", 6, 10, "a?[2Jb"},     // an escape would move the cursor
        {"tab\there\r\n", 10, 10, "tab?here??"},
        {"\xc2\x9b" "1A", 3, 3, "?1A"},      // U+009B, a control in UTF-8
        {"x\xff\xc3", 3, 3, "x??"},          // bytes that are not UTF-8
        {"\xe2\x82", 2, 1, "?"},             // an encoding cut short
        {"\xc0\xaf", 2, 2, "??"},            // an overlong slash
        {"", 0, 5, ""},
        {"abc", 3, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextColumns(c.text), c.columns);
        EXPECT_EQ(CutToColumns(c.text, c.cutAt), c.cut);
        EXPECT_LE(TextColumns(CutToColumns(c.text, c.cutAt)), c.cutAt);
    }
}

// A console without Unicode fonts: every character one ASCII character per column it takes.
TEST(TerminalText, PlainCharactersKeepTheColumns) {
    const std::pair<std::string, std::string> cases[] = {
        {"135 │ ▁▃▄▇█", "135 | ..::#"},
        {"    └───", "    +---"},
        {"音a·", "??a?"},
        {"plain", "plain"},
    };
    for (const auto& [text, plain] : cases) {
        EXPECT_EQ(PlainCharacters(text), plain) << text;
        EXPECT_EQ(TextColumns(PlainCharacters(text)), TextColumns(text)) << text;
    }
}

TEST(TerminalFrameLayout, LinesFitOrTheStatusStandsAlone) {
    ViewLayout threeLines = [](TerminalSize) { return std::vector<std::string>{"first", "second line", "third"}; };
    ViewLayout none = [](TerminalSize) { return std::vector<std::string>{}; };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(FitFrame(threeLines, "status", {80, 3}), (Lines{"first", "second line", "third"}));
    EXPECT_EQ(FitFrame(threeLines, "status", {6, 3}), (Lines{"first", "second", "third"}));
    EXPECT_EQ(FitFrame(threeLines, "the status", {4, 2}), (Lines{"the "}));
    EXPECT_EQ(FitFrame(none, "status", {80, 24}), (Lines{"status"}));
    EXPECT_EQ(FitFrame(threeLines, "status", {0, 24}), Lines{});
    EXPECT_EQ(FitFrame(threeLines, "status", {80, 0}), Lines{});
}

// The host's view at given sizes: never wider or taller than the terminal; the bars as tall as
// fit, up to 16 rows; below 79 columns or 8 rows only the progress line.
TEST(TerminalFrameLayout, TheHostsViewFollowsTheTerminalsSize) {
    SpectrumRecord record{};
    for (INT32& level : record.nBandLevels) level = 135;
    const LiveProgress progress{240000, 480000, 48000, 0.14, 26};
    const std::string title = "apo-host  sweep 20 Hz to 20 kHz, 10.000 s  →  48000 Hz, 2 ch, 32-bit float";
    struct Case {
        TerminalSize size;
        size_t lines;  // 1: the status alone
    };
    const Case cases[] = {{{80, 24}, 20}, {{200, 60}, 20}, {{79, 20}, 20}, {{80, 19}, 19},
                          {{80, 8}, 8},   {{80, 7}, 1},    {{78, 24}, 1},  {{40, 10}, 1},
                          {{20, 3}, 1},   {{1, 1}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
        std::vector<std::string> lines = FitFrame(
            [&](TerminalSize size) { return LiveViewLines(title, record, progress, size); }, LiveViewStatus(progress),
            c.size);
        ASSERT_EQ(lines.size(), c.lines);
        for (const std::string& line : lines) EXPECT_LE(TextColumns(line), c.size.columns) << line;
        if (c.lines == 1) {
            EXPECT_EQ(lines[0], CutToColumns("apo-host  5.0 s / 10.0 s   load 0.14 %   records 26", c.size.columns));
        } else {
            EXPECT_EQ(lines[0], CutToColumns(title, c.size.columns));
            EXPECT_EQ(lines[2].rfind("135 │█", 0), 0u) << lines[2];
            EXPECT_NE(lines.back().find("] 5.0 s / 10.0 s   load 0.14 %   records 26"), std::string::npos);
            EXPECT_EQ(lines.back().rfind("[████", 0), 0u) << lines.back();
        }
    }
}

}  // namespace
