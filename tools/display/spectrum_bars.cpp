/*
 * Draws a record's levels as bars of block characters. BarsToFit chooses a layout from the
 * terminal's size, and LevelPanel builds each panel from a title, rows from the top down, a base
 * line and LabelLine's frequencies. Bars and labels share the kAxisColumns offset, so level i
 * stands in column 5 + i of both.
 */
#include "tools/display/spectrum_bars.h"

#include <algorithm>

#include "analysis/analyser.h"
#include "analysis/level_bins.h"
#include "analysis/level_scale.h"
#include "tools/display/frequency_marks.h"
#include "tools/display/record_text.h"

namespace {

constexpr int kFewestRows = 4;
constexpr int kMostRows = 16;
constexpr int kAxisColumns = 5;
// Must match the lines LevelPanel adds around its rows, or the height sums in BarsToFit go wrong.
constexpr int kLinesBesidePanelRows = 3;  // the title, the base line and the labels
constexpr int kPanelsApart = 3;           // columns between panels side by side
constexpr int kLabelColumnsApart = 5;     // the widest label, "1.5k", and a space
constexpr int kBandsWidth = kAxisColumns + kBandLevelCount;
constexpr int kBinsWidth = kAxisColumns + kBinLevelCount;
const char* const kEighths[9] = {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

std::string AxisLabel(int row, int height) {
    if (row == 0) return "135 │";
    if (row == height - 1) return "  0 │";
    return "    │";
}

std::vector<std::string> Bands(const SpectrumRecord& record, int height, UINT32 rate) {
    return LevelPanel("74 band levels", record.nBandLevels, kBandLevelBins, height, rate);
}

std::vector<std::string> Bins(const SpectrumRecord& record, int height, UINT32 rate) {
    return LevelPanel("34 bin levels", record.nBinLevels, kBinLevelBins, height, rate);
}

}  // namespace

std::vector<std::string> LevelPanel(const std::string& title, std::span<const INT32> levels, std::span<const int> bins,
                                    int height, UINT32 rate) {
    std::vector<std::string> lines{title};
    for (int row = 0; row < height; ++row) {
        std::string line = AxisLabel(row, height);
        int rowBottom = (height - 1 - row) * 8;
        for (INT32 level : levels) {
            // The bar's height in eighths of a row; each row then draws the part above its own
            // bottom. With a top level of 135, level 50 at height 4 gives 11 eighths: a full block
            // in the bottom row, three eighths in the next, blanks above.
            int eighths = std::clamp(int(level), 0, kTopLevel) * height * 8 / kTopLevel;
            line += kEighths[std::clamp(eighths - rowBottom, 0, 8)];
        }
        lines.push_back(line);
    }
    std::string base = "    └";
    for (size_t i = 0; i < levels.size(); ++i) base += "─";
    lines.push_back(base);
    lines.push_back(LabelLine(bins, rate));
    return lines;
}

std::vector<std::string> BarsToFit(const SpectrumRecord& record, TerminalSize space, UINT32 rate) {
    if (space.columns < kBandsWidth) return {};
    std::vector<std::string> lines{EngineValuesText(record)};
    int besideOne = 1 + kLinesBesidePanelRows;
    int sideRows = std::min(kMostRows, space.rows - besideOne);
    // With 74 and 34 levels, side by side takes 79 + 3 + 39 = 121 columns.
    if (space.columns >= kBandsWidth + kPanelsApart + kBinsWidth && sideRows >= kFewestRows) {
        std::vector<std::string> bands = Bands(record, sideRows, rate);
        std::vector<std::string> bins = Bins(record, sideRows, rate);
        // Both panels have the same height, so one index serves both. Padding goes by columns
        // because the block characters take several bytes each.
        for (size_t i = 0; i < bands.size(); ++i)
            lines.push_back(bands[i] + std::string(size_t(kBandsWidth + kPanelsApart - TextColumns(bands[i])), ' ') +
                            bins[i]);
        return lines;
    }
    // Both panels share the rows left after the header and their own extra lines: 24 rows give (24
    // - 1 - 6) / 2 = 8 each. Below four each, the bands are drawn alone at the height sideRows
    // allows.
    int stackedRows = std::min(kMostRows, (space.rows - 1 - 2 * kLinesBesidePanelRows) / 2);
    int rows = stackedRows >= kFewestRows ? stackedRows : sideRows;
    if (rows < kFewestRows) return {};
    for (std::string& line : Bands(record, rows, rate)) lines.push_back(std::move(line));
    if (stackedRows >= kFewestRows)
        for (std::string& line : Bins(record, rows, rate)) lines.push_back(std::move(line));
    return lines;
}

std::string LabelLine(std::span<const int> bins, UINT32 rate) {
    // This line stays ASCII, so byte offsets are columns.
    std::string line = "  Hz" + std::string(kAxisColumns - 4 + bins.size(), ' ');
    size_t free = kAxisColumns;  // the first column no label has taken, a space after the last
    for (const FrequencyMark& mark : FrequencyMarks(bins, rate, kLabelColumnsApart)) {
        // Centred under its bar, or as near as the line's end and the labels before it allow; at
        // the end of the line there may be no room left.
        size_t centred = kAxisColumns + size_t(mark.level) - (mark.label.size() - 1) / 2;
        // For "1.5k" at level 10, centred is 5 + 10 - 1 = 14, with the bar in column 15. The outer
        // max lets an earlier label win over centring.
        size_t start = std::max(std::min(centred, line.size() - mark.label.size()), free);
        if (start + mark.label.size() > line.size()) break;
        line.replace(start, mark.label.size(), mark.label);
        free = start + mark.label.size() + 1;
    }
    return line;
}
