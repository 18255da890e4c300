/*
 * Reduces a run's spectra to a bounded set of columns and works out where and in what colour the
 * picture shows them. Add builds the columns as records arrive; their number then fixes the
 * layout, and its columnWidth goes to TimeTicks along with the same columns, so that ticks and
 * plot agree. Nothing here draws.
 */
#include "tools/apo-host/spectrogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/level_scale.h"
#include "tools/display/frequency_marks.h"

namespace {

constexpr int kTitleHeight = 20;
constexpr int kFrequencyLabelWidth = 36;
constexpr int kPanelGap = 10;
constexpr int kWidestPlot = int(SpectrogramColumns::kMaxColumns);  // at one pixel a column
constexpr int kNarrowestPlot = kWidestPlot / 2;                    // what a merge leaves, and a plot of no column
constexpr int kTickSpacing = 48;
constexpr int kFrequencyTicksApart = 6;  // levels, so that labels of 10 pixels keep apart
constexpr int kTimeLabelHeight = 16;
constexpr int kKeyGap = 36;  // between the plot and the key: the key's level labels
constexpr int kKeyCaptionHeight = 16;
constexpr int kKeyLabelWidth = 40;  // the dB labels right of the strip

struct Stop {
    int level;
    Rgb colour;
};
// Levels must rise from 0 to kTopLevel: LevelColour takes the first stop at or above the level and
// blends from the one before it.
constexpr Stop kStops[] = {
    {0, {0, 0, 0}}, {34, {40, 0, 110}}, {68, {200, 0, 60}}, {101, {255, 150, 0}}, {kTopLevel, {255, 255, 210}},
};

// The difference is taken as int, since a channel may fall between two stops. Level 17, halfway
// from 0 to 34, gives red 20 and blue 55.
uint8_t Blend(uint8_t a, uint8_t b, int at, int span) { return uint8_t(a + (int(b) - int(a)) * at / span); }

template <size_t N>
void KeepHighest(INT32 (&into)[N], const INT32 (&levels)[N]) {
    for (size_t i = 0; i < N; ++i) into[i] = std::max(into[i], levels[i]);
}

// The smallest step between labelled ticks that keeps the labels apart.
double TickStep(double seconds, int plotWidth) {
    // For 60 seconds on 960 pixels, a step of 2 puts ticks 32 pixels apart, too close for 48, so 5
    // is taken, at 80 pixels. A run of no length takes the first step, which also avoids dividing
    // by zero.
    for (double step : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1800.0, 3600.0})
        if (seconds <= 0 || step / seconds * plotWidth >= kTickSpacing) return step;
    return 7200.0;
}

std::string SecondsLabel(double seconds, double step) {
    char text[32];
    std::snprintf(text, sizeof(text), step < 1.0 ? "%.1fs" : "%.0fs", seconds);
    return text;
}

}  // namespace

Rgb LevelColour(int level) {
    level = std::clamp(level, 0, kTopLevel);
    for (size_t i = 1; i < std::size(kStops); ++i) {
        const Stop& low = kStops[i - 1];
        const Stop& high = kStops[i];
        if (level <= high.level) {
            int at = level - low.level, span = high.level - low.level;
            return Rgb{Blend(low.colour.r, high.colour.r, at, span), Blend(low.colour.g, high.colour.g, at, span),
                       Blend(low.colour.b, high.colour.b, at, span)};
        }
    }
    return kStops[std::size(kStops) - 1].colour;
}

void SpectrogramColumns::Add(const PublishedRecord& spectrum) {
    if (!columns_.empty() && inLastColumn_ < perColumn_) {
        Column& last = columns_.back();
        KeepHighest(last.bandLevels, spectrum.record.nBandLevels);
        KeepHighest(last.binLevels, spectrum.record.nBinLevels);
        last.endFrame = spectrum.frame;
        inLastColumn_ += 1;
        return;
    }
    // Reached only when the last column is full too, so merged columns hold equal numbers of
    // records. After the first merge, 960 columns of one record are 480 of two, and the new record
    // opens the 481st. Merging in place works because column i is written after columns 2i and 2i
    // + 1 are read.
    if (columns_.size() == kMaxColumns) {
        // All full: pairs merge into the first half.
        for (size_t i = 0; i < kMaxColumns / 2; ++i) {
            Column merged = columns_[2 * i];
            KeepHighest(merged.bandLevels, columns_[2 * i + 1].bandLevels);
            KeepHighest(merged.binLevels, columns_[2 * i + 1].binLevels);
            // The later end of the pair, so that the merged column spans the audio of both.
            merged.endFrame = columns_[2 * i + 1].endFrame;
            columns_[i] = merged;
        }
        columns_.resize(kMaxColumns / 2);
        perColumn_ *= 2;
    }
    if (columns_.empty()) columns_.reserve(kMaxColumns);
    Column column{};
    std::copy(std::begin(spectrum.record.nBandLevels), std::end(spectrum.record.nBandLevels), column.bandLevels);
    std::copy(std::begin(spectrum.record.nBinLevels), std::end(spectrum.record.nBinLevels), column.binLevels);
    column.endFrame = spectrum.frame;
    columns_.push_back(column);
    inLastColumn_ = 1;
}

std::vector<TimeTick> TimeTicks(const std::vector<SpectrogramColumns::Column>& columns, int columnWidth, UINT32 rate) {
    // Must match plotWidth in LayoutFor, or the ticks would be spaced and clamped for another
    // plot.
    const int plotWidth = std::max(int(columns.size()) * columnWidth, kNarrowestPlot);
    const uint64_t endFrame = columns.empty() ? 0 : columns.back().endFrame;
    const double seconds = double(endFrame) / rate;
    const double step = TickStep(seconds, plotWidth);
    std::vector<TimeTick> ticks;
    // Kept from tick to tick: their frames do not decrease, so the search goes on from the column
    // it last reached.
    size_t column = 0;
    // The small allowance keeps a last tick that rounding lifts past the end: 3 * 0.1 is slightly
    // more than 0.3.
    for (int k = 0; k * step <= seconds + 1e-9; ++k) {
        const double at = k * step;
        const uint64_t frame = std::min(uint64_t(std::llround(at * rate)), endFrame);
        while (column < columns.size() && columns[column].endFrame < frame) ++column;
        int x = 0;
        if (column < columns.size()) {
            uint64_t start = column ? columns[column - 1].endFrame : 0;
            uint64_t span = columns[column].endFrame - start;
            // With columns 4 pixels wide, a tick at frame 12000 in column 2, which spans 9600 to
            // 19200, lies at 8 + 2400 * 4 / 9600 = 9. A column without a span puts it at its left
            // edge.
            x = int(column) * columnWidth + (span ? int((frame - start) * uint64_t(columnWidth) / span) : 0);
        }
        // A tick at the very end of a full-width plot falls one pixel past it, so it is drawn on
        // the last one.
        ticks.push_back({std::min(x, plotWidth - 1), SecondsLabel(at, step)});
    }
    return ticks;
}

std::vector<FrequencyTick> FrequencyTicks(std::span<const int> bins, UINT32 rate) {
    std::vector<FrequencyTick> ticks;
    // Level 0 is the bottom row, so rows count down from the last: with 34 levels its middle is at
    // 33 * 3 + 1 = 100.
    for (const FrequencyMark& mark : FrequencyMarks(bins, rate, kFrequencyTicksApart))
        ticks.push_back({(int(bins.size()) - 1 - mark.level) * kLevelRowPixels + kLevelRowPixels / 2, mark.label});
    return ticks;
}

SpectrogramLayout LayoutFor(size_t columns) {
    SpectrogramLayout layout{};
    // Whole pixels only: 480 columns get 2 pixels each and fill 960, while 481 get 1 and fill 481.
    layout.columnWidth = columns ? std::max(kWidestPlot / int(columns), 1) : 1;
    layout.plotLeft = kPictureMargin + kFrequencyLabelWidth + kTickLength;
    layout.plotWidth = std::max(int(columns) * layout.columnWidth, kNarrowestPlot);
    layout.bandsTop = kPictureMargin + kTitleHeight;
    layout.binsTop = layout.bandsTop + kBandLevelCount * kLevelRowPixels + kPanelGap;
    layout.axisY = layout.binsTop + kBinLevelCount * kLevelRowPixels + 2;
    layout.timeLabelTop = layout.axisY + kTickLength + 3;
    layout.noteTop = layout.timeLabelTop + kTimeLabelHeight;
    layout.keyLeft = layout.plotLeft + layout.plotWidth + kKeyGap;
    layout.keyTop = layout.bandsTop + kKeyCaptionHeight;
    layout.width = layout.keyLeft + kKeyStripWidth + kKeyLabelWidth + kPictureMargin;
    layout.height = layout.noteTop + kNoteLines * kNoteLineHeight + kPictureMargin;
    return layout;
}

double KeyY(const SpectrogramLayout& layout, double level) {
    // The middle of the level's two rows: level 135 lies 1 pixel below keyTop, level 0 lies 271
    // below.
    return layout.keyTop + (kTopLevel - level) * kKeyRowsPerLevel + kKeyRowsPerLevel / 2.0;
}

double PeakLevelOfDb(double db) { return db * double(kPeakFactor); }
