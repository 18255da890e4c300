/*
 * Drives one engine, created through the module's export, over two stereo frames: the audio must
 * come back unchanged while the analysis block reflects it.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "tests/engine/loaded_engine_module.h"

namespace {

// The built module, found by name next to the test, as the effect finds it.
TEST(EngineModule, LoadsByNameAndWorksThroughItsExport) {
    layer::Reset();
    LoadedEngineModule loaded;
    ASSERT_NE(loaded.module, nullptr);
    ASSERT_NE(loaded.create, nullptr);

    KVProc* engine = loaded.create(0);
    ASSERT_NE(engine, nullptr);
    KVProcessor* processor = engine->CreateProcessor(2);
    ASSERT_NE(processor, nullptr);
    engine->SetMode(6);
    engine->Prepare(0, 0, 80, 48000);
    std::vector<float> frames = {0.5f, 0.25f, -0.125f, 0.0f};
    const std::vector<float> input = frames;
    processor->Process(frames.data(), frames.data(), 2);
    EXPECT_EQ(frames, input);

    AnalysisBlock block{};
    engine->ReadAnalysisBlock(&block);
    // The expected values equal each frame's channel mean times 32768: (0.5 + 0.25) / 2 gives
    // 12288 and (-0.125 + 0) / 2 gives -2048.
    EXPECT_EQ(block.fBinSamples[2046], 12288.0f);
    EXPECT_EQ(block.fBinSamples[2047], -2048.0f);
    EXPECT_EQ(block.fHeader[11], 50.0f);
    EXPECT_EQ(block.fHeader[12], 25.0f);
    // Must come before loaded goes out of scope, since its destructor unloads the module that
    // holds the engine's code.
    engine->Destroy();
}

}  // namespace
