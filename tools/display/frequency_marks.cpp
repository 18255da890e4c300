/*
 * Picks round frequencies to label a row of levels with. FrequencyMarks tries steps of 1, 2, 5,
 * 10, 20 Hz and so on, has MarksEvery place the multiples of each, and returns the first set that
 * Apart accepts.
 */
#include "tools/display/frequency_marks.h"

#include <cmath>
#include <cstdio>

#include "analysis/level_bins.h"

namespace {

std::vector<FrequencyMark> MarksEvery(double step, std::span<const int> bins, UINT32 rate) {
    const double lowest = BinFrequencyHz(bins.front(), rate), highest = BinFrequencyHz(bins.back(), rate);
    std::vector<FrequencyMark> marks;
    // Each frequency is k times the step, not a running sum, so rounding errors do not build up.
    // From 30 Hz with a step of 20, k starts at 2, which is 40 Hz.
    for (double k = std::ceil(lowest / step); k * step <= highest; ++k)
        marks.push_back({NearestLevel(bins, rate, k * step), FrequencyLabel(k * step)});
    return marks;
}

// No mark or a single one passes, so a step wider than the whole range ends the search.
bool Apart(const std::vector<FrequencyMark>& marks, int levelsApart) {
    for (size_t i = 1; i < marks.size(); ++i)
        if (marks[i].level - marks[i - 1].level < levelsApart) return false;
    return true;
}

}  // namespace

std::vector<FrequencyMark> FrequencyMarks(std::span<const int> bins, UINT32 rate, int levelsApart) {
    const double span = BinFrequencyHz(bins.back(), rate) - BinFrequencyHz(bins.front(), rate);
    std::vector<FrequencyMark> marks;
    for (double power = 1; power <= 1e9; power *= 10)
        for (double times : {1, 2, 5}) {
            if (span / (times * power) > double(bins.size())) continue;  // more marks than levels
            marks = MarksEvery(times * power, bins, rate);
            if (Apart(marks, levelsApart)) return marks;
        }
    return marks;
}

std::string FrequencyLabel(double hz) {
    char text[32];
    if (hz < 1e3)
        std::snprintf(text, sizeof(text), "%g", hz);
    else if (hz < 1e6)
        std::snprintf(text, sizeof(text), "%gk", hz / 1e3);
    else
        std::snprintf(text, sizeof(text), "%gM", hz / 1e6);
    return text;
}
