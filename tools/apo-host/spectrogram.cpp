#include "tools/apo-host/spectrogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/apo-host/digit_font.h"

namespace {

constexpr int kMargin = 8;
constexpr int kRowPixels = 3;
constexpr int kPanelGap = 6;
constexpr int kTickLength = 4;
constexpr int kTextScale = 2;
constexpr int kWidestPlot = int(SpectrogramColumns::kMaxColumns);  // at one pixel a column
constexpr int kNarrowestPlot = 64;
constexpr int kTickSpacing = 48;
constexpr int kTopLevel = 135;
constexpr int kBands = int(sizeof(SpectrumRecord::nBandLevels) / sizeof(INT32));
constexpr int kBins = int(sizeof(SpectrumRecord::nBinLevels) / sizeof(INT32));
constexpr Rgb kBackground{24, 24, 24};
constexpr Rgb kInk{200, 200, 200};

struct Stop {
    int level;
    Rgb colour;
};
constexpr Stop kStops[] = {
    {0, {0, 0, 0}}, {34, {40, 0, 110}}, {68, {200, 0, 60}}, {101, {255, 150, 0}}, {kTopLevel, {255, 255, 210}},
};

uint8_t Blend(uint8_t a, uint8_t b, int at, int span) { return uint8_t(a + (int(b) - int(a)) * at / span); }

// Rows of levels, the first entry at the bottom.
template <size_t N>
void DrawPanel(Image& image, int left, int top, int columnWidth, size_t column, const INT32 (&levels)[N]) {
    for (size_t row = 0; row < N; ++row) {
        int y = top + int(N - 1 - row) * kRowPixels;
        image.Fill(left + int(column) * columnWidth, y, columnWidth, kRowPixels, LevelColour(levels[row]));
    }
}

template <size_t N>
void KeepHighest(INT32 (&into)[N], const INT32 (&levels)[N]) {
    for (size_t i = 0; i < N; ++i) into[i] = std::max(into[i], levels[i]);
}

// The smallest step between labelled ticks that keeps the labels apart.
double TickStep(double seconds, int plotWidth) {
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
    if (columns_.size() == kMaxColumns) {
        // All full: pairs merge into the first half.
        for (size_t i = 0; i < kMaxColumns / 2; ++i) {
            Column merged = columns_[2 * i];
            KeepHighest(merged.bandLevels, columns_[2 * i + 1].bandLevels);
            KeepHighest(merged.binLevels, columns_[2 * i + 1].binLevels);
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
    const int plotWidth = std::max(int(columns.size()) * columnWidth, kNarrowestPlot);
    const uint64_t endFrame = columns.empty() ? 0 : columns.back().endFrame;
    const double seconds = double(endFrame) / rate;
    const double step = TickStep(seconds, plotWidth);
    std::vector<TimeTick> ticks;
    size_t column = 0;
    for (int k = 0; k * step <= seconds + 1e-9; ++k) {
        const double at = k * step;
        const uint64_t frame = std::min(uint64_t(std::llround(at * rate)), endFrame);
        while (column < columns.size() && columns[column].endFrame < frame) ++column;
        int x = 0;
        if (column < columns.size()) {
            uint64_t start = column ? columns[column - 1].endFrame : 0;
            uint64_t span = columns[column].endFrame - start;
            x = int(column) * columnWidth + (span ? int((frame - start) * uint64_t(columnWidth) / span) : 0);
        }
        ticks.push_back({std::min(x, plotWidth - 1), SecondsLabel(at, step)});
    }
    return ticks;
}

Image RenderSpectrogram(const SpectrogramColumns& spectra, UINT32 rate) {
    const std::vector<SpectrogramColumns::Column>& columns = spectra.Columns();
    const size_t count = columns.size();
    const int columnWidth = count ? std::clamp(kWidestPlot / int(count), 1, 16) : 1;
    const int plotWidth = std::max(int(count) * columnWidth, kNarrowestPlot);
    const int bandsTop = kMargin;
    const int binsTop = bandsTop + kBands * kRowPixels + kPanelGap;
    const int axisY = binsTop + kBins * kRowPixels + 2;
    const int labelY = axisY + kTickLength + 3;
    Image image(plotWidth + 2 * kMargin, labelY + kGlyphHeight * kTextScale + kMargin, kBackground);

    for (size_t i = 0; i < count; ++i) {
        DrawPanel(image, kMargin, bandsTop, columnWidth, i, columns[i].bandLevels);
        DrawPanel(image, kMargin, binsTop, columnWidth, i, columns[i].binLevels);
    }

    image.Fill(kMargin, axisY, plotWidth, 1, kInk);
    for (const TimeTick& tick : TimeTicks(columns, columnWidth, rate)) {
        int x = kMargin + tick.x;
        image.Fill(x, axisY, 1, kTickLength, kInk);
        int width = TextWidth(tick.label, kTextScale);
        int left = std::clamp(x - width / 2, 0, image.width - width);
        DrawText(image, left, labelY, tick.label, kTextScale, kInk);
    }
    return image;
}
