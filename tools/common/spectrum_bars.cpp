#include "tools/common/spectrum_bars.h"

#include <algorithm>

#include "analysis/analyser.h"
#include "analysis/level_bins.h"
#include "analysis/level_scale.h"
#include "tools/common/frequency_marks.h"
#include "tools/common/record_text.h"

namespace {

constexpr int kFewestRows = 4;
constexpr int kMostRows = 16;
constexpr int kAxisColumns = 5;
constexpr int kLinesBesideRows = 3;    // the header values, the base line and the labels
constexpr int kLabelColumnsApart = 5;  // the widest label, "1.5k", and a space
const char* const kEighths[9] = {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

std::string AxisLabel(int row, int height) {
    if (row == 0) return "135 │";
    if (row == height - 1) return "  0 │";
    return "    │";
}

}  // namespace

std::vector<std::string> RenderBars(const SpectrumRecord& record, int height, UINT32 rate) {
    std::vector<std::string> lines;
    lines.push_back(EngineValuesText(record));
    for (int row = 0; row < height; ++row) {
        std::string line = AxisLabel(row, height);
        int rowBottom = (height - 1 - row) * 8;
        for (INT32 level : record.nBandLevels) {
            int eighths = std::clamp(int(level), 0, kTopLevel) * height * 8 / kTopLevel;
            line += kEighths[std::clamp(eighths - rowBottom, 0, 8)];
        }
        lines.push_back(line);
    }
    std::string base = "    └";
    for (int i = 0; i < kBandLevelCount; ++i) base += "─";
    lines.push_back(base);
    lines.push_back(BandLabelLine(rate));
    return lines;
}

std::vector<std::string> BarsToFit(const SpectrumRecord& record, TerminalSize space, UINT32 rate) {
    int rows = std::min(kMostRows, space.rows - kLinesBesideRows);
    int columns = kAxisColumns + kBandLevelCount;
    if (rows < kFewestRows || space.columns < columns) return {};
    return RenderBars(record, rows, rate);
}

std::string BandLabelLine(UINT32 rate) {
    std::string line = "  Hz" + std::string(kAxisColumns - 4 + kBandLevelCount, ' ');
    size_t free = kAxisColumns;  // the first column no label has taken, a space after the last
    for (const FrequencyMark& mark : FrequencyMarks(kBandLevelBins, rate, kLabelColumnsApart)) {
        // Centred under its bar, or as near as the line's end and the labels before it allow; at
        // the end of the line there may be no room left.
        size_t centred = kAxisColumns + size_t(mark.level) - (mark.label.size() - 1) / 2;
        size_t start = std::max(std::min(centred, line.size() - mark.label.size()), free);
        if (start + mark.label.size() > line.size()) break;
        line.replace(start, mark.label.size(), mark.label);
        free = start + mark.label.size() + 1;
    }
    return line;
}
