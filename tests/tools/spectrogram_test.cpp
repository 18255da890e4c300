#include <gtest/gtest.h>

#include "tools/apo-host/spectrogram.h"

namespace {

constexpr int kMargin = 8;
constexpr int kBinsTop = 8 + 74 * 3 + 6;

bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
Rgb At(const Image& image, int x, int y) { return image.pixels[size_t(y) * size_t(image.width) + size_t(x)]; }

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
    std::vector<PublishedRecord> spectra(3);
    for (size_t i = 0; i < spectra.size(); ++i) spectra[i].frame = 9600 * (i + 1);
    spectra[1].record.nBandLevels[0] = 135;
    spectra[1].record.nBandLevels[73] = 68;
    spectra[2].record.nBinLevels[0] = 101;
    Image image = RenderSpectrogram(spectra, 48000);

    ASSERT_EQ(image.width, 64 + 2 * kMargin);  // three columns of 16 in the narrowest plot
    const int column1 = kMargin + 16, column2 = kMargin + 32;
    EXPECT_TRUE(Same(At(image, column1, kMargin + 73 * 3), LevelColour(135)));   // band 0, bottom row
    EXPECT_TRUE(Same(At(image, column1 + 15, kMargin + 73 * 3 + 2), LevelColour(135)));
    EXPECT_TRUE(Same(At(image, column1, kMargin), LevelColour(68)));             // band 73, top row
    EXPECT_TRUE(Same(At(image, column2, kBinsTop + 33 * 3), LevelColour(101)));  // bin 0
    EXPECT_TRUE(Same(At(image, kMargin, kMargin + 73 * 3), LevelColour(0)));     // record 0 is silent
    EXPECT_TRUE(Same(At(image, column2 + 16, kMargin), Rgb{24, 24, 24}));        // past the last column
}

TEST(Spectrogram, ManyRecordsNarrowTheColumnsAndNoneLeavesAnEmptyPlot) {
    std::vector<PublishedRecord> spectra(1000);
    for (size_t i = 0; i < spectra.size(); ++i) spectra[i].frame = 9600 * (i + 1);
    EXPECT_EQ(RenderSpectrogram(spectra, 48000).width, 1000 + 2 * kMargin);
    spectra.resize(100);
    EXPECT_EQ(RenderSpectrogram(spectra, 48000).width, 100 * 9 + 2 * kMargin);
    Image empty = RenderSpectrogram({}, 48000);
    EXPECT_EQ(empty.width, 64 + 2 * kMargin);
    EXPECT_EQ(empty.height, 8 + 74 * 3 + 6 + 34 * 3 + 2 + 4 + 3 + 10 + 8);
}

}  // namespace
