/*
 * Runs ComputeSpectrumRecord on hand-made blocks and checks both the record it fills and the
 * smoothed spectra it keeps. The fixture owns one state and one block: a test writes samples or
 * header entries into the block and then calls Compute. Repeated calls within a test continue from
 * the smoothing left by the previous one, while each test starts from a new state.
 */
#include "effect/block_analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "platform/truncate.h"
#include "tests/analysis/signals.h"

namespace {

class SpectrumRecordTest : public testing::Test {
protected:
    std::unique_ptr<AnalyserState> state = InitializedState();
    std::unique_ptr<AnalysisBlock> block = std::make_unique<AnalysisBlock>();

    // Every field starts as garbage, so each one the function leaves alone shows.
    SpectrumRecord Compute() {
        SpectrumRecord record;
        std::memset(&record, 0xA5, sizeof record);
        ComputeSpectrumRecord(*state, *block, record);
        return record;
    }
    // Taking the array by reference keeps its length in the type, so sizeof target is the size of
    // the whole sequence; with a pointer it would be the size of the pointer.
    void SetSequence(float (&target)[kSequenceLength], const Sequence& samples) {
        std::memcpy(target, samples.data(), sizeof target);
    }
};

TEST_F(SpectrumRecordTest, BinSamplesGoToBinLevelsAndBandSamplesToBandLevels) {
    SetSequence(block->fBinSamples, ConstantSequence(2048.0f));
    SetSequence(block->fBandSamples, SineSequence(99, 32767));
    const SpectrumRecord record = Compute();

    // The window sums to about 1023.5, so a constant 2048 scaled by 1/2048 gives bin 0 that
    // magnitude: 60.2 dB, times 1.35 is 81.27. The window also spreads the constant into bin 1,
    // but bin levels read even bins only.
    EXPECT_EQ(record.nBinLevels[0], 81);
    for (int i = 1; i < 34; ++i) EXPECT_EQ(record.nBinLevels[i], 0) << i;
    // Band level 10 reads bin 99, where the sine's 99 cycles fall. Its magnitude is about 32767 /
    // 2 * 1023.5 / 2048 = 8188, or 78.26 dB, and times 1.35 that is 105.66.
    EXPECT_EQ(record.nBandLevels[10], 105);

    // Each sequence carries in its own smoothed spectrum.
    EXPECT_GT(state->fSmoothedBins[0], 81.0f);
    EXPECT_GT(state->fSmoothedBands[99], 105.0f);
    EXPECT_EQ(state->fSmoothedBins[99], 0.0f);
    EXPECT_EQ(state->fSmoothedBands[0], 0.0f);
}

TEST_F(SpectrumRecordTest, SwappedSequencesSwapTheLevels) {
    SetSequence(block->fBinSamples, SineSequence(99, 32767));
    SetSequence(block->fBandSamples, ConstantSequence(2048.0f));
    const SpectrumRecord record = Compute();
    // Nothing shows because bin levels stop at bin 66, below the sine's bin 99, and band level 10
    // reads bin 99, far from the constant's bin 0.
    for (int i = 0; i < 34; ++i) EXPECT_EQ(record.nBinLevels[i], 0) << i;
    EXPECT_EQ(record.nBandLevels[10], 0);
}

TEST_F(SpectrumRecordTest, SilentPassesLetTheLevelsFall) {
    SetSequence(block->fBandSamples, SineSequence(99, 32767));
    EXPECT_EQ(Compute().nBandLevels[10], 105);
    SetSequence(block->fBandSamples, ConstantSequence(0.0f));
    // The decay works on the unrounded value, not on the printed level: 105.66 falls to 73.96,
    // 51.77, 36.24 and 25.37, each truncated for the record.
    for (int32_t level : {73, 51, 36, 25}) EXPECT_EQ(Compute().nBandLevels[10], level);
}

TEST_F(SpectrumRecordTest, HeaderEntriesTruncateTowardZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        INT32 expected;
    } cases[] = {
        {0.0f, 0},
        {3.99f, 3},
        {-3.99f, -3},
        {-0.5f, 0},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {-2147483648.0f, INT32_MIN},  // -2^31 is in range
        {2147483648.0f, INT32_MIN},   // 2^31 is not
        {-3e9f, INT32_MIN},
        {inf, INT32_MIN},
        {nan, INT32_MIN},
    };
    for (const auto& c : cases) {
        block->fHeader[11] = c.value;
        // Negation moves the range limits, since -2^31 fits in 32 bits and 2^31 does not. The
        // expected value is therefore computed by TruncateToInt32 instead of negating the table
        // entry.
        block->fHeader[12] = -c.value;
        const SpectrumRecord record = Compute();
        EXPECT_EQ(record.nHeader11, c.expected) << c.value;
        EXPECT_EQ(record.nHeader12, TruncateToInt32(-c.value)) << -c.value;
    }
}

TEST_F(SpectrumRecordTest, OnlyHeaderEntries11And12AreRead) {
    // Each entry holds 100 plus its index, so 111 and 112 prove which entries were read.
    for (int i = 0; i < 14; ++i) block->fHeader[i] = float(100 + i);
    for (float& value : block->fRest) value = 1e30f;
    const SpectrumRecord record = Compute();
    EXPECT_EQ(record.nHeader11, 111);
    EXPECT_EQ(record.nHeader12, 112);
    for (int i = 0; i < 34; ++i) EXPECT_EQ(record.nBinLevels[i], 0) << i;
    for (int i = 0; i < 74; ++i) EXPECT_EQ(record.nBandLevels[i], 0) << i;
}

TEST_F(SpectrumRecordTest, ReservedFieldsAreZero) {
    SetSequence(block->fBinSamples, SineSequence(3, 30000));
    const SpectrumRecord record = Compute();
    // Compute fills the record with 0xA5 first, so a zero here was written by the function.
    for (INT32 value : record.nReserved) EXPECT_EQ(value, 0);
    for (INT32 value : record.nReservedTail) EXPECT_EQ(value, 0);
}

}  // namespace
