#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tools/apo-host/spectrogram.h"

namespace {

constexpr int kMargin = 8;
constexpr int kBinsTop = 8 + 74 * 3 + 6;

constexpr int kAxisY = kBinsTop + 34 * 3 + 2;
constexpr Rgb kBackground{24, 24, 24};

bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
Rgb At(const Image& image, int x, int y) { return image.pixels[size_t(y) * size_t(image.width) + size_t(x)]; }

// `count` spectra a fixed number of frames apart, as an offline run publishes them.
std::vector<PublishedRecord> Spaced(size_t count, uint64_t frames) {
    std::vector<PublishedRecord> spectra(count);
    for (size_t i = 0; i < count; ++i) spectra[i].frame = frames * (i + 1);
    return spectra;
}

SpectrogramColumns Columns(const std::vector<PublishedRecord>& spectra) {
    SpectrogramColumns columns;
    for (const PublishedRecord& spectrum : spectra) columns.Add(spectrum);
    return columns;
}

TEST(Spectrogram, LevelsRunFromDarkToBrightAndClamp) {
    auto brightness = [](int level) {
        Rgb c = LevelColour(level);
        return c.r + c.g + c.b;
    };
    EXPECT_EQ(brightness(0), 0);
    for (int level = 1; level <= 135; ++level) EXPECT_GE(brightness(level), brightness(level - 1)) << level;
    EXPECT_TRUE(Same(LevelColour(-5), LevelColour(0)));
    EXPECT_TRUE(Same(LevelColour(1000), LevelColour(135)));
    EXPECT_TRUE(Same(LevelColour(INT32_MIN), LevelColour(0)));
}

TEST(Spectrogram, EachRecordIsAColumnWithTheFirstBandAndBinAtTheBottom) {
    std::vector<PublishedRecord> spectra = Spaced(3, 9600);
    spectra[1].record.nBandLevels[0] = 135;
    spectra[1].record.nBandLevels[73] = 68;
    spectra[2].record.nBinLevels[0] = 101;
    Image image = RenderSpectrogram(Columns(spectra), 48000);

    ASSERT_EQ(image.width, 64 + 2 * kMargin);  // three columns of 16 in the narrowest plot
    const int column1 = kMargin + 16, column2 = kMargin + 32;
    EXPECT_TRUE(Same(At(image, column1, kMargin + 73 * 3), LevelColour(135)));   // band 0, bottom row
    EXPECT_TRUE(Same(At(image, column1 + 15, kMargin + 73 * 3 + 2), LevelColour(135)));
    EXPECT_TRUE(Same(At(image, column1, kMargin), LevelColour(68)));             // band 73, top row
    EXPECT_TRUE(Same(At(image, column2, kBinsTop + 33 * 3), LevelColour(101)));  // bin 0
    EXPECT_TRUE(Same(At(image, kMargin, kMargin + 73 * 3), LevelColour(0)));     // record 0 is silent
    EXPECT_TRUE(Same(At(image, column2 + 16, kMargin), kBackground));            // past the last column
}

TEST(Spectrogram, ManyRecordsNarrowTheColumnsThenMergeThemAndNoneLeavesAnEmptyPlot) {
    // Up to 960 records a column each; the 961st merges pairs, so 1000 records take 500 columns.
    EXPECT_EQ(RenderSpectrogram(Columns(Spaced(1000, 9600)), 48000).width, 500 + 2 * kMargin);
    EXPECT_EQ(RenderSpectrogram(Columns(Spaced(960, 9600)), 48000).width, 960 + 2 * kMargin);
    EXPECT_EQ(RenderSpectrogram(Columns(Spaced(100, 9600)), 48000).width, 100 * 9 + 2 * kMargin);
    Image empty = RenderSpectrogram(SpectrogramColumns{}, 48000);
    EXPECT_EQ(empty.width, 64 + 2 * kMargin);
    EXPECT_EQ(empty.height, 8 + 74 * 3 + 6 + 34 * 3 + 2 + 4 + 3 + 10 + 8);
}

TEST(SpectrogramColumns, MergedColumnsKeepEachLevelsHighestAndStayWithinTheBound) {
    // Record i: band 5 at i % 100, bin 7 at 1000 - i; a single loud band at record 1234.
    std::vector<PublishedRecord> spectra = Spaced(2000, 9600);
    for (size_t i = 0; i < spectra.size(); ++i) {
        spectra[i].record.nBandLevels[5] = INT32(i % 100);
        spectra[i].record.nBinLevels[7] = 1000 - INT32(i);
    }
    spectra[1234].record.nBandLevels[73] = 135;
    SpectrogramColumns columns;
    for (size_t i = 0; i < spectra.size(); ++i) {
        columns.Add(spectra[i]);
        ASSERT_LE(columns.Columns().size(), SpectrogramColumns::kMaxColumns) << i;
    }
    ASSERT_EQ(columns.RecordsPerColumn(), 4u);
    ASSERT_EQ(columns.Columns().size(), 500u);
    for (size_t c = 0; c < 500; ++c) {
        const SpectrogramColumns::Column& column = columns.Columns()[c];
        SCOPED_TRACE(c);
        EXPECT_EQ(column.bandLevels[5], INT32((4 * c + 3) % 100));
        EXPECT_EQ(column.binLevels[7], 1000 - INT32(4 * c));
        EXPECT_EQ(column.bandLevels[73], c == 1234 / 4 ? 135 : 0);
        EXPECT_EQ(column.endFrame, 9600 * (4 * c + 4));
    }
    // The last column takes what is left: two records here.
    columns.Add(PublishedRecord{{}, 9600 * 2001, false});
    columns.Add(PublishedRecord{{}, 9600 * 2002, false});
    EXPECT_EQ(columns.Columns().size(), 501u);
    EXPECT_EQ(columns.Columns().back().endFrame, 9600u * 2002);
}

// Each tick lies in the column that holds its time, however many records a column merged.
TEST(SpectrogramColumns, TimeTicksFallInTheColumnOfTheirTime) {
    // 2000 spectra 0.2 s apart: 500 columns of 0.8 s, one pixel each; ticks every 60 s.
    std::vector<TimeTick> ticks = TimeTicks(Columns(Spaced(2000, 9600)).Columns(), 1, 48000);
    ASSERT_EQ(ticks.size(), 7u);
    for (size_t k = 0; k < ticks.size(); ++k) {
        EXPECT_EQ(ticks[k].x, int(75 * k)) << k;
        EXPECT_EQ(ticks[k].label, std::to_string(60 * k) + "s");
    }

    // Uneven spacing, partly filled last columns, several column widths.
    std::mt19937 random(3);
    for (size_t count : {3u, 10u, 959u, 961u, 1930u, 4801u}) {
        std::vector<PublishedRecord> spectra(count);
        uint64_t frame = 0;
        for (PublishedRecord& spectrum : spectra) spectrum.frame = frame += 4800 + random() % 9600;
        SpectrogramColumns columns = Columns(spectra);
        const auto& all = columns.Columns();
        const int width = std::clamp(960 / int(all.size()), 1, 16);
        SCOPED_TRACE(count);
        for (const TimeTick& tick : TimeTicks(all, width, 48000)) {
            uint64_t at = uint64_t(std::llround(std::stod(tick.label) * 48000));
            // A tick exactly at a column's end is the first pixel of the next column.
            size_t column = std::min(size_t(tick.x / width), all.size() - 1);
            uint64_t start = column ? all[column - 1].endFrame : 0;
            EXPECT_LE(start, at) << tick.label;
            EXPECT_LE(at, all[column].endFrame) << tick.label;
            EXPECT_TRUE(at > 0 || tick.x == 0) << tick.label;
        }
    }
}

TEST(Spectrogram, TheAxisHasItsTicksWhereTheirTimesAre) {
    Image image = RenderSpectrogram(Columns(Spaced(2000, 9600)), 48000);
    for (int k = 0; k <= 6; ++k) {
        EXPECT_FALSE(Same(At(image, kMargin + 75 * k, kAxisY + 2), kBackground)) << k;
        EXPECT_TRUE(Same(At(image, kMargin + 75 * k + 1, kAxisY + 2), kBackground)) << k;
    }
}

}  // namespace
