#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "analysis/level_bins.h"
#include "tools/apo-host/live_view.h"
#include "tools/display/frequency_marks.h"
#include "tools/display/spectrum_bars.h"
#include "tools/display/terminal_frame.h"

namespace {

TEST(TerminalText, ColumnsCountCharactersAndCutsKeepThemWhole) {
    struct Case {
        std::string text;
        int columns;  // what the text takes
        int cutAt;    // cut to this many columns
        std::string cut;
    };
    const Case cases[] = {
        {"abcdef", 6, 4, "abcd"},
        {"█·█·", 4, 3, "█·█"},           // three bytes each, one column each
        {"音楽ab", 6, 3, "音"},          // wide characters take two and are not split
        {"a\x1b[2Jb", 6, 10, "a?[2Jb"},  // an escape would move the cursor
        {"tab\there\r\n", 10, 10, "tab?here??"},
        {"\xc2\x9b"
         "1A",
         3, 3, "?1A"},               // U+009B, a control in UTF-8
        {"x\xff\xc3", 3, 3, "x??"},  // bytes that are not UTF-8
        {"\xe2\x82", 2, 1, "?"},     // an encoding cut short
        {"\xc0\xaf", 2, 2, "??"},    // an overlong slash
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
        {"音a·é", "??a-?"},
        {"[██··] sweep  →  48000 Hz", "[##--] sweep  >  48000 Hz"},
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

// The host's view at given sizes: never wider or taller than the terminal; both panels side by
// side from 121 columns, else one above the other, else the bands alone, the bars as tall as fit
// up to 16 rows over their frequency labels; below 79 columns or 10 rows only the progress line.
TEST(TerminalFrameLayout, TheHostsViewFollowsTheTerminalsSize) {
    SpectrumRecord record{};
    for (INT32& level : record.nBandLevels) level = 135;
    record.nHeader11 = 73;
    record.nHeader12 = -5;
    for (INT32& level : record.nBinLevels) level = 135;
    const LiveProgress progress{240000, 480000, 48000, 0.14, 26};
    const std::string title = "apo-host  sweep 20 Hz to 20 kHz, 10.000 s  →  48000 Hz, 2 ch, 32-bit float";
    enum Panels { None, Bands, Stacked, Beside };
    struct Case {
        TerminalSize size;
        Panels panels;
        int rows;  // of each panel's bars
    };
    const Case cases[] = {{{80, 24}, Stacked, 7},  {{200, 60}, Beside, 16}, {{121, 24}, Beside, 16},
                          {{120, 24}, Stacked, 7}, {{79, 41}, Stacked, 16}, {{80, 16}, Bands, 10},
                          {{80, 10}, Bands, 4},    {{80, 9}, None, 0},      {{78, 24}, None, 0},
                          {{40, 10}, None, 0},     {{20, 3}, None, 0},      {{1, 1}, None, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
        std::vector<std::string> lines = FitFrame(
            [&](TerminalSize size) { return LiveViewLines(title, record, progress, size); }, LiveViewStatus(progress),
            c.size);
        for (const std::string& line : lines) EXPECT_LE(TextColumns(line), c.size.columns) << line;
        if (c.panels == None) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], CutToColumns("apo-host  5.0 s / 10.0 s   load 0.14 %   records 26", c.size.columns));
            continue;
        }
        const size_t panelLines = size_t(c.rows) + 3;
        const size_t expected = 3 + (c.panels == Stacked ? 2 : 1) * panelLines;
        ASSERT_EQ(lines.size(), expected);
        EXPECT_EQ(lines[0], CutToColumns(title, c.size.columns));
        EXPECT_EQ(lines[1], "engine value 1: 73   engine value 2: -5");
        EXPECT_EQ(lines[2].rfind("74 band levels", 0), 0u) << lines[2];
        EXPECT_EQ(lines[3].rfind("135 │█", 0), 0u) << lines[3];
        EXPECT_EQ(lines[2 + panelLines - 2].rfind("    └─", 0), 0u) << lines[2 + panelLines - 2];
        EXPECT_EQ(lines[2 + panelLines - 1].rfind(LabelLine(kBandLevelBins, 48000), 0), 0u);
        const std::string binsTitle = "34 bin levels";
        if (c.panels == Stacked) {
            EXPECT_EQ(lines[2 + panelLines], binsTitle);
            EXPECT_EQ(lines[2 + panelLines + 1].rfind("135 │█", 0), 0u);
            EXPECT_EQ(lines[lines.size() - 2], LabelLine(kBinLevelBins, 48000));
        }
        if (c.panels == Beside) {
            // The bins' panel starts 3 columns after the bands' 79.
            EXPECT_EQ(CutToColumns(lines[2], 82) + binsTitle, lines[2]);
            EXPECT_EQ(lines[2 + panelLines - 1],
                      LabelLine(kBandLevelBins, 48000) + "   " + LabelLine(kBinLevelBins, 48000));
        }
        if (c.panels == Bands) {
            for (const std::string& line : lines) EXPECT_EQ(line.find(binsTitle), std::string::npos);
        }
        EXPECT_NE(lines.back().find("] 5.0 s / 10.0 s   load 0.14 %   records 26"), std::string::npos);
        EXPECT_EQ(lines.back().rfind("[████", 0), 0u) << lines.back();
    }
}

// The bins' panel draws the bin levels: a level of 135 fills its column to the top, one of 0
// leaves it empty, one in between stops on the row that holds it.
TEST(TerminalBars, TheBinsPanelDrawsTheBinLevels) {
    SpectrumRecord record{};
    record.nBinLevels[0] = 135;
    record.nBinLevels[33] = 67;  // half of 4 rows: 2 rows full, 16 eighths
    std::vector<std::string> lines = LevelPanel("bins", record.nBinLevels, kBinLevelBins, 4, 48000);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "bins");
    const std::string blank(32, ' ');
    EXPECT_EQ(lines[1], "135 │█" + blank + " ");
    EXPECT_EQ(lines[2], "    │█" + blank + " ");
    EXPECT_EQ(lines[3], "    │█" + blank + "▇");
    EXPECT_EQ(lines[4], "  0 │█" + blank + "█");
    // 0 Hz under level 0, 500 Hz under level 11 (bin 22, 515.6 Hz), 1 kHz under level 21 (984.4
    // Hz), 1.5 kHz pushed back from the line's end.
    EXPECT_EQ(lines[6], "  Hz 0         500        1k       1.5k");
    EXPECT_EQ(TextColumns(lines[6]), 5 + 34);
}

// The labels under the bars, from the mapping at the rate: bin 427 (band 46) is 10008 Hz at
// 48 kHz, bin 464 (band 50) 9991 Hz at 44.1 kHz, bin 81 (band 8) 1898 Hz at 48 kHz, bin 254
// (band 27) 992 Hz at 8 kHz; a label
// stands centred under its bar, "Hz" in the level axis' columns, the line as wide as the bars.
TEST(TerminalBars, LabelsStandUnderTheBarNearestTheirFrequency) {
    struct Case {
        UINT32 rate;
        std::string label;
        int band;
    };
    const Case cases[] = {{48000, "10k", 46}, {44100, "10k", 50}, {48000, "2k", 8}, {8000, "1k", 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + " at " + std::to_string(c.rate));
        std::string line = LabelLine(kBandLevelBins, c.rate);
        EXPECT_EQ(TextColumns(line), 5 + 74);
        EXPECT_EQ(line.rfind("  Hz ", 0), 0u);
        const size_t start = 5 + size_t(c.band) - (c.label.size() - 1) / 2;
        EXPECT_EQ(line.substr(start - 1, c.label.size() + 2), " " + c.label + " ") << line;
    }
    // Every mark is there, each apart from the next; the last one only where the line's end
    // leaves room for it.
    for (UINT32 rate : {8000u, 44100u, 48000u, 96000u, 100000000u}) {
        std::string line = LabelLine(kBandLevelBins, rate);
        EXPECT_EQ(line.size(), 79u) << rate;
        std::vector<std::string> words;
        std::istringstream in(line.substr(5));
        for (std::string word; in >> word;) words.push_back(word);
        std::vector<std::string> labels;
        for (const FrequencyMark& mark : FrequencyMarks(kBandLevelBins, rate, 5)) labels.push_back(mark.label);
        EXPECT_GE(labels.size(), 5u) << rate;
        if (words.size() + 1 == labels.size()) labels.pop_back();
        EXPECT_EQ(words, labels) << line;
    }
}

// Every view labels its frequency axis in the same few characters.
TEST(FrequencyLabels, HertzInFewCharacters) {
    for (auto [hz, label] :
         {std::pair{0.0, "0"}, {500.0, "500"}, {1000.0, "1k"}, {1500.0, "1.5k"}, {20000.0, "20k"}, {2.4e6, "2.4M"}})
        EXPECT_EQ(FrequencyLabel(hz), label);
}

// A capture until it is stopped has no length: the progress says how far it is, without a bar.
TEST(TerminalFrameLayout, TheHostsProgressWithoutALengthHasNoBar) {
    const LiveProgress progress{240000, 0, 48000, 0.14, 26};
    EXPECT_EQ(LiveViewStatus(progress), "apo-host  5.0 s   load 0.14 %   records 26");
    std::vector<std::string> lines = LiveViewLines("title", SpectrumRecord{}, progress, {80, 24});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "5.0 s   load 0.14 %   records 26");
}

// The label line is cut at the terminal's width like every other line, and follows the rate.
TEST(TerminalBars, TheViewsLabelLineFitsTheWidthAndFollowsTheRate) {
    SpectrumRecord record{};
    for (UINT32 rate : {44100u, 48000u})
        for (int columns : {79, 120}) {
            SCOPED_TRACE(std::to_string(rate) + " at " + std::to_string(columns) + " columns");
            const LiveProgress progress{0, 480000, rate, 0, 0};
            std::vector<std::string> lines = FitFrame(
                [&](TerminalSize size) { return LiveViewLines("title", record, progress, size); },
                LiveViewStatus(progress), {columns, 24});
            ASSERT_EQ(lines.size(), 23u);
            EXPECT_EQ(lines[11], LabelLine(kBandLevelBins, rate));
            EXPECT_EQ(lines[21], LabelLine(kBinLevelBins, rate));
            EXPECT_LE(TextColumns(lines[11]), columns);
            std::vector<std::string> bars = BarsToFit(record, {columns, 20}, rate);
            EXPECT_EQ(bars.back(), LabelLine(kBinLevelBins, rate));
        }
    EXPECT_NE(LabelLine(kBandLevelBins, 44100), LabelLine(kBandLevelBins, 48000));
    EXPECT_NE(LabelLine(kBinLevelBins, 8000), LabelLine(kBinLevelBins, 48000));
}

// What the frame writes, draw after draw, on an output that tells no size (80x24): the first
// frame as it is, each next one after going back to the first line and clearing, nothing for an
// unchanged frame, and the frame erased at the end so that what follows takes its place.
TEST(TerminalFrameOutput, RedrawsInPlaceAndErasesItselfAtTheEnd) {
    using Frames = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        Frames frames;
        std::string written;
    };
    const Case cases[] = {
        {"one frame", {{"a", "b"}}, "a\r\nb\r\x1b[1A\x1b[J"},
        {"a taller frame", {{"a"}, {"a", "b", "c"}}, "a\r\x1b[Ja\r\nb\r\nc\r\x1b[2A\x1b[J"},
        {"an unchanged frame", {{"x", "y"}, {"x", "y"}}, "x\r\ny\r\x1b[1A\x1b[J"},
        {"an empty view: the status", {{}}, "status\r\x1b[J"},
        {"never drawn", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        {
            TerminalFrame frame(out);
            for (const std::vector<std::string>& lines : c.frames)
                frame.Draw([&](TerminalSize) { return lines; }, "status");
        }
        std::string written(size_t(std::ftell(out)), '\0');
        std::rewind(out);
        EXPECT_EQ(std::fread(written.data(), 1, written.size(), out), written.size());
        std::fclose(out);
        EXPECT_EQ(written, c.written);
    }
}

}  // namespace
