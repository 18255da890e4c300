#include "tools/common/spectrum_bars.h"

#include <algorithm>

namespace {

constexpr int kTopLevel = 135;
constexpr int kFewestRows = 4;
constexpr int kMostRows = 16;
constexpr int kAxisColumns = 5;
constexpr int kLinesBesideRows = 2;  // the header values and the base line
const char* const kEighths[9] = {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

std::string AxisLabel(int row, int height) {
    if (row == 0) return "135 │";
    if (row == height - 1) return "  0 │";
    return "    │";
}

}  // namespace

std::vector<std::string> RenderBars(const SpectrumRecord& record, int height) {
    std::vector<std::string> lines;
    lines.push_back("header 11: " + std::to_string(record.nHeader11) +
                    "   header 12: " + std::to_string(record.nHeader12));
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
    for (size_t i = 0; i < std::size(record.nBandLevels); ++i) base += "─";
    lines.push_back(base);
    return lines;
}

std::vector<std::string> BarsToFit(const SpectrumRecord& record, TerminalSize space) {
    int rows = std::min(kMostRows, space.rows - kLinesBesideRows);
    int columns = kAxisColumns + int(std::size(record.nBandLevels));
    if (rows < kFewestRows || space.columns < columns) return {};
    return RenderBars(record, rows);
}
