/*
 * Checks how a smoothed spectrum is reduced to two short lists of integer levels. The tests pass
 * spectra whose bins hold their own index, so a level tells which bin it came from, then raise
 * bins that must not be read and compare the levels before and after. The last test pins the
 * conversion to integers.
 */
#include "analysis/analyser.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every bin holds its own index, so each level names the bin it read.
struct IndexSpectrum {
    float bins[kBinCount];
    IndexSpectrum() {
        // The added 0.75 exposes rounding to nearest: bin 8 holds 8.75 and must give 8, not 9.
        for (int k = 0; k < kBinCount; ++k) bins[k] = float(k) + 0.75f;
    }
};

TEST(ReduceBinLevels, ReadsTheEvenBinsUpTo66) {
    const IndexSpectrum spectrum;
    int32_t levels[kBinLevelCount];
    ReduceBinLevels(spectrum.bins, levels);
    for (int i = 0; i < kBinLevelCount; ++i) EXPECT_EQ(levels[i], 2 * i) << "level " << i;
}

TEST(ReduceBandLevels, ReadsOneBinEveryStepFromTheFirstPosition) {
    const IndexSpectrum spectrum;
    int32_t levels[kBandLevelCount];
    ReduceBandLevels(spectrum.bins, levels);

    // Positions start at 8.5333 and advance by 9.109909, then lose their fraction. The gap is
    // therefore mostly 9 bins but sometimes 10: level 4 is at 44.97 and reads bin 44, level 5 is
    // at 54.08 and reads bin 54.
    const struct {
        int level, bin;
    } anchors[] = {{0, 8},  {1, 17}, {2, 26},  {3, 35},   {4, 44},   {5, 54},   {6, 63},   {7, 72},
                   {8, 81}, {9, 90}, {10, 99}, {11, 108}, {45, 418}, {46, 427}, {47, 436}, {73, 673}};
    for (const auto& a : anchors) EXPECT_EQ(levels[a.level], a.bin) << "level " << a.level;
    // The running sum lands on the same bins as the direct product.
    for (int i = 0; i < kBandLevelCount; ++i) EXPECT_EQ(levels[i], int(8.5333 + i * 9.109909)) << "level " << i;
}

TEST(ReduceLevels, BinsBetweenReadPositionsNeverShow) {
    IndexSpectrum spectrum;
    int32_t binLevels[kBinLevelCount], bandLevels[kBandLevelCount];
    ReduceBinLevels(spectrum.bins, binLevels);
    ReduceBandLevels(spectrum.bins, bandLevels);

    // These two loops leave just the even bins 0 to 66 as they were, the ones that feed the bin
    // levels.
    for (int k = 1; k < kBinCount; k += 2) spectrum.bins[k] = 135.0f;  // odd bins
    for (int k = 68; k < kBinCount; ++k) spectrum.bins[k] = 135.0f;    // above 66
    int32_t changedBinLevels[kBinLevelCount];
    ReduceBinLevels(spectrum.bins, changedBinLevels);
    for (int i = 0; i < kBinLevelCount; ++i) EXPECT_EQ(changedBinLevels[i], binLevels[i]) << i;

    IndexSpectrum bands;
    // Bins 9 and 674 sit right after the first and last read positions, 8 and 673, so blending
    // with the next bin would change those levels.
    bands.bins[9] = 135.0f;
    bands.bins[674] = 135.0f;
    int32_t changedBandLevels[kBandLevelCount];
    ReduceBandLevels(bands.bins, changedBandLevels);
    for (int i = 0; i < kBandLevelCount; ++i) EXPECT_EQ(changedBandLevels[i], bandLevels[i]) << i;
}

TEST(ReduceLevels, TruncateTowardZero) {
    float smoothed[kBinCount] = {};
    smoothed[0] = 81.99f;
    smoothed[2] = 0.99f;
    smoothed[8] = 134.9999f;
    int32_t binLevels[kBinLevelCount], bandLevels[kBandLevelCount];
    ReduceBinLevels(smoothed, binLevels);
    ReduceBandLevels(smoothed, bandLevels);
    EXPECT_EQ(binLevels[0], 81);
    EXPECT_EQ(binLevels[1], 0);
    EXPECT_EQ(bandLevels[0], 134);
}

}  // namespace
