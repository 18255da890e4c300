/*
 * Checks the conversion of linear values and FFT bins to decibels. LinearToDb is compared with a
 * table of ratios, while MagnitudesToDb runs on interleaved (re, im) bins to pin its limits of 0
 * and 100 dB, its treatment of infinity and NaN, and the half of the bins it reads. Inputs start
 * zeroed, so a bin that a test leaves alone must come out as exactly 0 dB.
 */
#include "analysis/analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(LinearToDb, IsTwentyLog10OfTheRatio) {
    struct Case {
        float value, reference, db;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0.0f},    {10.0f, 1.0f, 20.0f},    {1000.0f, 10.0f, 40.0f},
        {0.01f, 1.0f, -40.0f}, {0.0001f, 1.0f, -80.0f}, {2.0f, 1.0f, 6.0206f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LinearToDb(c.value, c.reference), c.db, 1e-4f) << c.value << " / " << c.reference;
}

// Bin 0 of data holds (re, im); the magnitude is scaled by 1/2048 before the dB step.
TEST(MagnitudesToDb, ClampsScaledMagnitudesToTheAnalyserRange) {
    struct Case {
        const char* name;
        float re, im, db;
    };
    // With the factor 2048 taken out, the 3-4-5 case has magnitude 5 and 20 * log10(5) = 13.9794.
    // An input of 1024 scales to 0.5, about -6.02 dB, which the lower limit raises to 0.
    const Case cases[] = {
        {"zero is the floor, clamped to 0 dB", 0.0f, 0.0f, 0.0f},
        {"a scaled magnitude of 1 is 0 dB", 2048.0f, 0.0f, 0.0f},
        {"below 1 clamps to 0 dB", 1024.0f, 0.0f, 0.0f},
        {"imaginary part alone", 0.0f, -2048.0f * 10, 20.0f},
        {"3-4-5 triangle", 2048.0f * 3, 2048.0f * 4, 13.9794f},
        {"10^5 is the top of the range", 2048.0f * 1e5f, 0.0f, 100.0f},
        {"above 10^5 clamps to 100 dB", 2048.0f * 1e6f, 0.0f, 100.0f},
        {"an overflow to infinity clamps to 100 dB", 3e38f, 3e38f, 100.0f},
        {"infinity clamps to 100 dB", -kInf, 0.0f, 100.0f},
    };
    for (const Case& c : cases) {
        float data[2 * kSequenceLength] = {};
        float out[kBinCount];
        data[0] = c.re;
        data[1] = c.im;
        MagnitudesToDb(data, out);
        EXPECT_NEAR(out[0], c.db, 1e-4f) << c.name;
        EXPECT_EQ(out[1], 0.0f) << c.name;
    }
}

TEST(MagnitudesToDb, NaNPassesTheClamps) {
    float data[2 * kSequenceLength] = {};
    data[2 * 5] = kNaN;      // real part
    data[2 * 6 + 1] = kNaN;  // imaginary part
    data[2 * 7] = kInf;      // beside a NaN the infinity does not win
    data[2 * 7 + 1] = kNaN;
    float out[kBinCount];
    MagnitudesToDb(data, out);
    // NaN is unequal even to itself, so isnan is needed here. The zero bins 4 and 8 on either side
    // show that it does not spread.
    for (int k : {5, 6, 7}) EXPECT_TRUE(std::isnan(out[k])) << k;
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(out[8], 0.0f);
}

TEST(MagnitudesToDb, ReadsOnlyTheLowerHalfOfTheBins) {
    float data[2 * kSequenceLength] = {};
    // 1e9 / 2048 is about 488281, above 10^5, so a read from the upper half would show as 100 dB.
    for (int p = 2 * kBinCount; p < 2 * kSequenceLength; ++p) data[p] = 1e9f;
    float out[kBinCount];
    MagnitudesToDb(data, out);
    for (int k = 0; k < kBinCount; ++k) EXPECT_EQ(out[k], 0.0f) << k;
}

}  // namespace
