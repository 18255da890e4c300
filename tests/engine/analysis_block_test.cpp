/*
 * Checks the block that ReadAnalysisBlock fills against formulas worked out here: each sample is
 * the mean of one frame's channels times 32768, and header entries 11 and 12 are the largest
 * magnitudes of the first two channels over the same window, times 100. The tests feed interleaved
 * frames to a processor through Process and read the result back through the engine that created
 * it. The newest frame sits last, at index kWindow - 1, with zeros before the first frame.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/engine_owner.h"

namespace {

constexpr UINT32 kWindow = 2048;

// Every byte set, so that a field the engine does not write shows.
AnalysisBlock ReadBlock(KVProc& engine) {
    AnalysisBlock block;
    std::memset(&block, 0xA5, sizeof(block));
    EXPECT_EQ(engine.ReadAnalysisBlock(&block), 0);
    return block;
}

// Leaves out header entries 11 and 12, the peaks, which callers compare themselves. Since
// ReadBlock filled the block with 0xA5 bytes, a zero here means that the engine wrote it.
void ExpectUnreadFieldsZero(const AnalysisBlock& block) {
    for (int i = 0; i < 14; ++i) {
        if (i != 11 && i != 12) {
            EXPECT_EQ(block.fHeader[i], 0.0f) << "header entry " << i;
        }
    }
    for (float value : block.fRest) EXPECT_EQ(value, 0.0f);
}

void ExpectSamples(const AnalysisBlock& block, const std::vector<float>& expected) {
    // The byte comparison reads sizeof(fBinSamples) bytes from expected, so a shorter vector must
    // stop here. Comparing bytes also tells -0.0 from 0.0, which == would not.
    ASSERT_EQ(expected.size(), kWindow);
    EXPECT_EQ(std::memcmp(block.fBinSamples, expected.data(), sizeof(block.fBinSamples)), 0);
    EXPECT_EQ(std::memcmp(block.fBandSamples, expected.data(), sizeof(block.fBandSamples)), 0);
}

TEST(EngineAnalysisBlock, WithoutProcessorIsAllZero) {
    EnginePtr engine = NewEngine();
    AnalysisBlock block = ReadBlock(*engine);
    EXPECT_EQ(block.fHeader[11], 0.0f);
    EXPECT_EQ(block.fHeader[12], 0.0f);
    ExpectSamples(block, std::vector<float>(kWindow, 0.0f));
    ExpectUnreadFieldsZero(block);
}

// One buffer of interleaved frames, and what its newest frame and the peaks must give.
struct FrameCase {
    const char* name;
    UINT32 channels;
    std::vector<float> frames;
    std::vector<float> samples;  // the newest samples of the block, in order
    float header11;
    // Peak of channel 1, or of channel 0 again when there is only one channel.
    float header12;
};

TEST(EngineAnalysisBlock, SamplesAndPeaksFollowTheFormulas) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FrameCase cases[] = {
        {"mono", 1, {0.25f, -0.5f}, {8192.0f, -16384.0f}, 50.0f, 50.0f},
        {"stereo", 2, {0.5f, -0.25f, -0.75f, 0.125f}, {4096.0f, -10240.0f}, 75.0f, 25.0f},
        {"three channels", 3, {1.0f, 1.0f, -0.5f}, {16384.0f}, 100.0f, 100.0f},
        // In float the tiny channel would vanish in the sum and give 0.
        {"sum in double",
         3,
         {1.0f, 1e-8f, -1.0f},
         {float((1.0 + double(1e-8f) + -1.0) / 3 * 32768.0)},
         100.0f,
         float(double(1e-8f) * 100.0)},
        {"NaN is no peak", 2, {nan, 0.5f, -0.25f, nan}, {nan, nan}, 25.0f, 50.0f},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePtr engine = NewEngine();
        KVProcessor* processor = engine->CreateProcessor(c.channels);
        ASSERT_NE(processor, nullptr);
        // The call passes one buffer as source and destination, which the const case cannot be,
        // hence the copy.
        std::vector<float> buffer = c.frames;
        processor->Process(buffer.data(), buffer.data(), UINT32(buffer.size() / c.channels));

        AnalysisBlock block = ReadBlock(*engine);
        std::vector<float> expected(kWindow, 0.0f);
        // Puts the case's samples at the end of the window: the two mono samples go to indexes
        // 2046 and 2047, and the 2046 places before them stay zero.
        std::memcpy(&expected[kWindow - c.samples.size()], c.samples.data(), c.samples.size() * sizeof(float));
        for (size_t i = 0; i < kWindow; ++i) {
            bool same = std::isnan(expected[i]) ? std::isnan(block.fBinSamples[i])
                                                : block.fBinSamples[i] == expected[i];
            ASSERT_TRUE(same) << "sample " << i << ": " << block.fBinSamples[i] << ", expected " << expected[i];
        }
        EXPECT_EQ(std::memcmp(block.fBinSamples, block.fBandSamples, sizeof(block.fBinSamples)), 0);
        EXPECT_EQ(block.fHeader[11], c.header11);
        EXPECT_EQ(block.fHeader[12], c.header12);
        ExpectUnreadFieldsZero(block);
    }
}

// A stereo ramp: frame k (from 1) is (k, -3k), so its sample is -k * 32768 and the peaks are the
// newest frame's.
struct Ramp {
    // Number of the next frame to make. Counting from 1 leaves 0 for no frame yet, so next - 1 is
    // the newest frame throughout.
    UINT32 next = 1;

    std::vector<float> Frames(UINT32 count) {
        std::vector<float> frames;
        for (UINT32 i = 0; i < count; ++i, ++next) {
            frames.push_back(float(next));
            frames.push_back(-3.0f * float(next));
        }
        return frames;
    }

    std::vector<float> ExpectedWindow() const {
        std::vector<float> window(kWindow, 0.0f);
        UINT32 newest = next - 1;
        // Fills backwards from the newest frame and stops at frame 1. After 8 frames, index 2047
        // holds -8 * 32768, index 2040 holds -32768 and the places before it stay 0.
        for (UINT32 i = 0; i < kWindow && i < newest; ++i) window[kWindow - 1 - i] = -float(newest - i) * 32768.0f;
        return window;
    }
};

TEST(EngineAnalysisBlock, KeepsTheLatestWindowAcrossUnevenBuffers) {
    // Small buffers before the window fills, then buffers that wrap the history at odd places,
    // one longer than the window and one longer than the history behind it.
    const UINT32 bufferSizes[] = {1, 7, 480, 1023, 536, 1, 2047, 333, 2049, 4097, 5000, 3, 480, 4096};
    EnginePtr engine = NewEngine();
    KVProcessor* processor = engine->CreateProcessor(2);
    ASSERT_NE(processor, nullptr);
    Ramp ramp;
    // The first five sizes add up to 2047, one short of the window, and the next single frame
    // fills it exactly. All 20153 frames stay exact in float, as 3 * 20153 is far below 2^24.
    for (UINT32 size : bufferSizes) {
        SCOPED_TRACE(testing::Message() << "after a buffer of " << size << " frames, frame " << ramp.next + size - 1);
        std::vector<float> frames = ramp.Frames(size);
        processor->Process(frames.data(), frames.data(), size);
        AnalysisBlock block = ReadBlock(*engine);
        ExpectSamples(block, ramp.ExpectedWindow());
        float newest = float(ramp.next - 1);
        EXPECT_EQ(block.fHeader[11], float(double(newest) * 100.0));
        EXPECT_EQ(block.fHeader[12], float(double(3.0f * newest) * 100.0));
        ExpectUnreadFieldsZero(block);
    }
}

// Sample c of frame k of a signal with the values a mix can get wrong: signed zeros, a NaN, sums
// beyond float range and tiny channels beside large ones; otherwise noise of falling magnitude.
float SignalSample(uint64_t k, UINT32 c) {
    // The value depends on k and c alone, so the buffers and the expected window can both compute
    // it without storing the signal.
    if (k % 97 == 5) return -0.0f;
    if (k % 89 == 7 && c == 0) return std::numeric_limits<float>::quiet_NaN();
    // With 8 channels these add up to 4e38, beyond float's maximum of about 3.4e38, so the sum
    // must be kept in double.
    if (k % 2801 == 3) return c % 2 ? 3e38f : -2e38f;
    if (k % 79 == 1) return c == 0 ? 0.5f : 1e-8f;
    uint32_t noise = uint32_t(k * 2654435761u + c * 40503u);
    // The top 24 bits fit a float exactly; dividing by 2^23 and subtracting 1 gives a value from
    // -1 to just below 1, which is then scaled by 2^0 down to 2^-19. For k = 0 and c = 0 the
    // result is -1.
    return std::ldexp(float(noise >> 8) / float(1 << 23) - 1.0f, -int(k % 20));
}

// Equal bits, or both NaN.
bool SameSample(float a, float b) {
    // A plain == would accept 0.0 for -0.0. The bits of a NaN are not compared, as arithmetic may
    // produce it with another sign or payload.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

// The window and peaks of the signal's first `frames` frames, worked out from the formulas.
struct ExpectedWindow {
    std::vector<float> samples = std::vector<float>(kWindow, 0.0f);
    float header11 = 0.0f;
    float header12 = 0.0f;
};

ExpectedWindow ExpectedOfSignal(UINT32 channels, uint64_t frames) {
    ExpectedWindow expected;
    // Subtracts only when there are more frames than the window holds, as the unsigned difference
    // would wrap. After 2748 frames the oldest is 700, which lands at index 0 below, and frame
    // 2747 lands at index 2047.
    uint64_t oldest = frames > kWindow ? frames - kWindow : 0;
    float peak0 = 0.0f;
    float peak1 = 0.0f;
    for (uint64_t k = oldest; k < frames; ++k) {
        // Starts from channel 0, not from 0.0: a frame of negative zeros must sum to -0.0, but 0.0
        // + -0.0 is 0.0. The order of the additions matters too, since each one may round.
        double sum = double(SignalSample(k, 0));
        for (UINT32 c = 1; c < channels; ++c) sum = sum + double(SignalSample(k, c));
        expected.samples[kWindow - (frames - k)] = float(sum / double(channels) * 32768.0);
        float magnitude0 = std::fabs(SignalSample(k, 0));
        float magnitude1 = std::fabs(SignalSample(k, channels > 1 ? 1 : 0));
        // A comparison with NaN is false, so a NaN leaves the peak as it was.
        if (magnitude0 > peak0) peak0 = magnitude0;
        if (magnitude1 > peak1) peak1 = magnitude1;
    }
    expected.header11 = float(double(peak0) * 100.0);
    expected.header12 = float(double(peak1) * 100.0);
    return expected;
}

// Every channel count the history keeps in its own way, across the filling of the window, wraps
// of the history and a buffer longer than the window.
TEST(EngineAnalysisBlock, EveryChannelCountGivesTheFormulasBitForBit) {
    const UINT32 channelCounts[] = {1, 2, 3, 4, 6, 8};
    const UINT32 bufferSizes[] = {1, 700, 2047, 3000, 480, 5, 4096, 1023};
    for (UINT32 channels : channelCounts) {
        EnginePtr engine = NewEngine();
        KVProcessor* processor = engine->CreateProcessor(channels);
        ASSERT_NE(processor, nullptr);
        uint64_t frames = 0;
        // The totals run 1, 701, 2748 and on to 11352 frames, so the window is first full after
        // the third buffer.
        for (UINT32 size : bufferSizes) {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << frames + size << " frames");
            std::vector<float> buffer(size_t(size) * channels);
            for (UINT32 i = 0; i < size; ++i)
                for (UINT32 c = 0; c < channels; ++c) buffer[size_t(i) * channels + c] = SignalSample(frames + i, c);
            processor->Process(buffer.data(), buffer.data(), size);
            frames += size;

            AnalysisBlock block = ReadBlock(*engine);
            ExpectedWindow expected = ExpectedOfSignal(channels, frames);
            for (UINT32 i = 0; i < kWindow; ++i) {
                ASSERT_TRUE(SameSample(block.fBinSamples[i], expected.samples[i]))
                    << "sample " << i << ": " << block.fBinSamples[i] << ", expected " << expected.samples[i];
            }
            EXPECT_EQ(std::memcmp(block.fBinSamples, block.fBandSamples, sizeof(block.fBinSamples)), 0);
            EXPECT_EQ(block.fHeader[11], expected.header11);
            EXPECT_EQ(block.fHeader[12], expected.header12);
            ExpectUnreadFieldsZero(block);
        }
    }
}

TEST(EngineAnalysisBlock, PeakCoversOnlyTheWindow) {
    EnginePtr engine = NewEngine();
    KVProcessor* processor = engine->CreateProcessor(1);
    ASSERT_NE(processor, nullptr);
    std::vector<float> spike = {-0.9f};
    // One spike and 2047 quiet frames make exactly 2048, which leaves the spike at index 0, still
    // inside the window.
    std::vector<float> quiet(kWindow - 1, 0.1f);
    processor->Process(spike.data(), spike.data(), 1);
    processor->Process(quiet.data(), quiet.data(), UINT32(quiet.size()));
    EXPECT_EQ(ReadBlock(*engine).fHeader[11], float(double(0.9f) * 100.0)) << "spike is the oldest frame";

    // The 2049th frame pushes the spike out, so the peak must fall from about 90 to about 10; a
    // maximum kept since the start would not.
    std::vector<float> one = {0.1f};
    processor->Process(one.data(), one.data(), 1);
    AnalysisBlock block = ReadBlock(*engine);
    EXPECT_EQ(block.fHeader[11], float(double(0.1f) * 100.0)) << "spike has left the window";
    EXPECT_EQ(block.fHeader[12], block.fHeader[11]);
}

TEST(EngineAnalysisBlock, ResetClearsTheHistory) {
    EnginePtr engine = NewEngine();
    KVProcessor* processor = engine->CreateProcessor(2);
    ASSERT_NE(processor, nullptr);
    Ramp ramp;
    std::vector<float> frames = ramp.Frames(3000);
    processor->Process(frames.data(), frames.data(), 3000);
    processor->Reset();

    AnalysisBlock block = ReadBlock(*engine);
    ExpectSamples(block, std::vector<float>(kWindow, 0.0f));
    EXPECT_EQ(block.fHeader[11], 0.0f);
    EXPECT_EQ(block.fHeader[12], 0.0f);

    // The same processor must take frames again after Reset: (0.5 + 0.25) / 2 * 32768 = 12288.
    std::vector<float> after = {0.5f, 0.25f};
    processor->Process(after.data(), after.data(), 1);
    EXPECT_EQ(ReadBlock(*engine).fBinSamples[kWindow - 1], 12288.0f);
}

TEST(EngineAnalysisBlock, ReadsTheNewestProcessor) {
    EnginePtr engine = NewEngine();
    KVProcessor* first = engine->CreateProcessor(1);
    ASSERT_NE(first, nullptr);
    std::vector<float> a = {0.5f};
    first->Process(a.data(), a.data(), 1);
    EXPECT_EQ(ReadBlock(*engine).fBinSamples[kWindow - 1], 16384.0f);

    KVProcessor* second = engine->CreateProcessor(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ReadBlock(*engine).fBinSamples[kWindow - 1], 0.0f) << "the new processor has seen nothing";
    std::vector<float> b = {0.25f, 0.25f};
    second->Process(b.data(), b.data(), 1);
    // The first processor runs last on purpose. Were its frame to reach the block, 16384 would
    // stand at the newest place and 8192 just before it.
    first->Process(a.data(), a.data(), 1);
    AnalysisBlock block = ReadBlock(*engine);
    EXPECT_EQ(block.fBinSamples[kWindow - 1], 8192.0f);
    EXPECT_EQ(block.fBinSamples[kWindow - 2], 0.0f);
}

}  // namespace
