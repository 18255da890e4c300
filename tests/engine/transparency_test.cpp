/*
 * Checks that an engine's processor passes samples through bit for bit, in place and into a
 * separate buffer, over several channel counts and block lengths and after settings are stored.
 * Input comes from PatternFrames, which spreads awkward bit patterns over the buffer, and
 * SameBytes compares the raw bytes afterwards. Each test builds its own engine and takes its
 * processor from it.
 */
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/engine_owner.h"

namespace {

// Patterns a float copy could change: NaN payloads (quiet, signalling, negative), denormals,
// signed zero and infinities.
const uint32_t kPatterns[] = {
    0x7FC00001, 0x7F800001, 0xFFC12345, 0x7FBFFFFF, 0x00000001, 0x807FFFFF, 0x80000000,
    0x00000000, 0x7F800000, 0xFF800000, 0x3F800000, 0xBF800000, 0x7F7FFFFF, 0x00800000,
};

std::vector<float> PatternFrames(UINT32 frames, UINT32 channels) {
    std::vector<float> samples(size_t(frames) * channels);
    // The i / 3 term makes the walk reach the whole table: i * 7 alone would alternate between
    // entries 0 and 7 of the 14. With it, samples 0 to 6 take entries 0, 7, 0, 8, 1, 8, 2.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::bit_cast<float>(kPatterns[(i * 7 + i / 3) % std::size(kPatterns)]);
    return samples;
}

// Float comparison would not do: a NaN differs from itself and -0.0 equals 0.0, so only the bytes
// show such a change.
bool SameBytes(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct TransparencyCase {
    UINT32 channels;
    UINT32 frames;
    bool inPlace;
};

TEST(EngineProcess, OutputIsBitIdenticalToInput) {
    const TransparencyCase cases[] = {
        {1, 480, true}, {1, 480, false}, {2, 480, true}, {2, 4097, false},
        {6, 333, true}, {6, 333, false}, {2, 1, false},  {8, 5000, true},
    };
    for (const TransparencyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.frames << " frames, "
                                        << (c.inPlace ? "in place" : "out of place"));
        EnginePtr engine = NewEngine();
        KVProcessor* processor = engine->CreateProcessor(c.channels);
        ASSERT_NE(processor, nullptr);
        const std::vector<float> input = PatternFrames(c.frames, c.channels);
        std::vector<float> buffer = input;
        if (c.inPlace) {
            processor->Process(buffer.data(), buffer.data(), c.frames);
            EXPECT_TRUE(SameBytes(buffer, input));
        } else {
            // Filled with a value that is not among the patterns, so a sample that Process leaves
            // unwritten fails the comparison.
            std::vector<float> output(buffer.size(), 12345.0f);
            processor->Process(buffer.data(), output.data(), c.frames);
            EXPECT_TRUE(SameBytes(output, input));
            EXPECT_TRUE(SameBytes(buffer, input)) << "source changed";
        }
    }
}

TEST(EngineProcess, ZeroFramesWriteNothing) {
    EnginePtr engine = NewEngine();
    KVProcessor* processor = engine->CreateProcessor(2);
    ASSERT_NE(processor, nullptr);
    std::vector<float> source(4, 1.0f);
    // Differs from the source, so even one copied sample would show.
    std::vector<float> destination(4, 7.0f);
    processor->Process(source.data(), destination.data(), 0);
    EXPECT_EQ(destination, std::vector<float>(4, 7.0f));
}

TEST(EngineProcess, PrepareAndModeAreStoredAndChangeNothing) {
    EnginePtr engine = NewEngine();
    KVProcessor* processor = engine->CreateProcessor(2);
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(engine->SetMode(6), 0);
    EXPECT_EQ(engine->Prepare(0, 0, 80, 48000), 0);
    const CEngineSettings& settings = engine->Settings();
    EXPECT_EQ(settings.u32Mode, 6u);
    EXPECT_EQ(settings.u32PrepareA, 0u);
    EXPECT_EQ(settings.u32PrepareB, 0u);
    EXPECT_EQ(settings.u32PrepareC, 80u);
    EXPECT_EQ(settings.u32SampleRate, 48000u);

    // Runs after SetMode and Prepare, so that an effect of the stored settings on the audio would
    // show here.
    const std::vector<float> input = PatternFrames(480, 2);
    std::vector<float> buffer = input;
    processor->Process(buffer.data(), buffer.data(), 480);
    EXPECT_TRUE(SameBytes(buffer, input));
}

TEST(EngineCreateProcessor, NoChannelsGiveNoProcessor) {
    EnginePtr engine = NewEngine();
    EXPECT_EQ(engine->CreateProcessor(0), nullptr);
}

}  // namespace
