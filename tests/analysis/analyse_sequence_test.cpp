/*
 * Feeds made-up sequences to AnalyseSequence and checks the dB spectrum, the smoothed bins and the
 * levels reduced from them. Each test gets a fresh fixture, but the passes inside a test share its
 * state and smoothed array, which lets a test follow decay from one pass to the next. BinLevel and
 * BandLevel reduce the smoothed array anew at each call, so they reflect the latest Analyse.
 */
#include "analysis/analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tests/analysis/signals.h"

namespace {

class AnalyseSequenceTest : public testing::Test {
protected:
    std::unique_ptr<AnalyserState> state = InitializedState();
    float smoothed[kBinCount] = {};

    void Analyse(const Sequence& samples) { AnalyseSequence(*state, samples, smoothed); }
    int32_t BinLevel(int i) {
        int32_t levels[kBinLevelCount];
        ReduceBinLevels(smoothed, levels);
        return levels[i];
    }
    int32_t BandLevel(int i) {
        int32_t levels[kBandLevelCount];
        ReduceBandLevels(smoothed, levels);
        return levels[i];
    }
};

TEST_F(AnalyseSequenceTest, SilenceSitsAtZeroAndLetsPeaksDecay) {
    for (float& value : smoothed) value = 100.0f;
    Analyse(ConstantSequence(0.0f));
    for (int k = 0; k < kBinCount; ++k) {
        EXPECT_EQ(state->fSpectrumDb[k], 0.0f) << k;
        // The comparison is exact, so the expected value takes 0.7f widened to double and rounds
        // once, to float.
        EXPECT_EQ(smoothed[k], float(100.0 * double(0.7f))) << k;
    }
}

TEST_F(AnalyseSequenceTest, ConstantInputFillsBinsZeroAndOne) {
    Analyse(ConstantSequence(2048.0f));
    EXPECT_NEAR(state->fSpectrumDb[0], 60.2f, 0.05f);
    // 6 dB below bin 0 is half its amplitude: 20 * log10(1024) = 60.2 and 20 * log10(512) = 54.2.
    EXPECT_NEAR(state->fSpectrumDb[1], 54.2f, 0.05f);
    for (int k = 2; k < kBinCount; ++k) EXPECT_EQ(state->fSpectrumDb[k], 0.0f) << k;
    // The boost of 1.35 gives 60.2 * 1.35 = 81.3, reported as 81.
    EXPECT_EQ(BinLevel(0), 81);
    for (int i = 1; i < kBinLevelCount; ++i) EXPECT_EQ(BinLevel(i), 0) << i;
}

TEST_F(AnalyseSequenceTest, SinePeaksAtItsBinThenFallsThirtyPercentPerSilentPass) {
    Analyse(SineSequence(99, 32767));
    EXPECT_NEAR(state->fSpectrumDb[99], 78.3f, 0.05f);
    EXPECT_NEAR(state->fSpectrumDb[98], 72.2f, 0.05f);
    EXPECT_NEAR(state->fSpectrumDb[100], 72.2f, 0.05f);
    EXPECT_EQ(BandLevel(10), 105);

    // Fractions survive between passes: about 105.66 falls to 73.97, 51.8 and 36.2, shown as 73,
    // 51 and 36. Decaying the whole numbers would give 35 at the third step.
    const int32_t falling[] = {73, 51, 36, 25, 17, 12, 8, 6, 4, 2, 2, 1, 1, 0};
    for (int32_t level : falling) {
        Analyse(ConstantSequence(0.0f));
        EXPECT_EQ(BandLevel(10), level);
    }
}

TEST_F(AnalyseSequenceTest, TheSameInputEveryPassHoldsItsBoostedLevel) {
    const Sequence sine = SineSequence(99, 32767);
    Analyse(sine);
    const float first = smoothed[99];
    EXPECT_EQ(first, float(double(state->fSpectrumDb[99]) * double(1.35f)));
    for (int pass = 0; pass < 5; ++pass) {
        Analyse(sine);
        EXPECT_EQ(smoothed[99], first);
    }
}

TEST_F(AnalyseSequenceTest, ANaNSampleMakesEveryBinNaNAndTheSmoothingOnlyDecays) {
    // Start values run from 0 to 135, the range of the levels.
    for (int k = 0; k < kBinCount; ++k) smoothed[k] = float(k % 136);
    Sequence samples = SineSequence(99, 32767);
    samples[700] = std::numeric_limits<float>::quiet_NaN();
    Analyse(samples);
    for (int k = 0; k < kBinCount; ++k) {
        EXPECT_TRUE(std::isnan(state->fSpectrumDb[k])) << k;
        // The old value times 0.7 is all that remains, so the NaN does not reach the smoothing.
        EXPECT_EQ(smoothed[k], float(double(k % 136) * double(0.7f))) << k;
    }
}

TEST_F(AnalyseSequenceTest, HugeSamplesOverflowTheButterfliesIntoNaN) {
    // Sums of samples near the top of the float range reach infinity, and a later butterfly
    // forms infinity minus infinity. Those bins stay NaN; no clamp applies to them.
    Analyse(ConstantSequence(std::numeric_limits<float>::max()));
    int nans = 0;
    for (int k = 0; k < kBinCount; ++k) {
        const float db = state->fSpectrumDb[k];
        if (std::isnan(db))
            ++nans;
        else
            EXPECT_TRUE(db >= 0.0f && db <= 100.0f) << k << ": " << db;
        // A NaN fails both comparisons, so this also shows that the smoothing stayed finite.
        EXPECT_TRUE(smoothed[k] >= 0.0f && smoothed[k] <= 135.0f) << k;
    }
    // Without a NaN the input would not have reached the case under test.
    EXPECT_GT(nans, 0);
}

TEST_F(AnalyseSequenceTest, LevelsStayWithinZeroTo135) {
    // Loud, quiet, non-finite and silent sequences in turn, over one carried smoothing.
    std::mt19937 generator(2024);
    // Standard libraries may draw different values from the same seed; the range checks below hold
    // for any of them.
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const float scales[] = {3e5f, 32768.0f, 1e38f, 0.0f, 1e20f, 2048.0f};
    for (int pass = 0; pass < 24; ++pass) {
        Sequence samples;
        for (float& value : samples) value = scales[pass % 6] * noise(generator);
        // Passes 3, 10 and 17 get an infinity, on the scales 0, 1e20 and 2048.
        if (pass % 7 == 3) samples[pass] = std::numeric_limits<float>::infinity();
        Analyse(samples);
        for (int i = 0; i < kBinLevelCount; ++i) {
            EXPECT_GE(BinLevel(i), 0);
            EXPECT_LE(BinLevel(i), 135);
        }
        for (int i = 0; i < kBandLevelCount; ++i) {
            EXPECT_GE(BandLevel(i), 0);
            EXPECT_LE(BandLevel(i), 135);
        }
    }
}

}  // namespace
