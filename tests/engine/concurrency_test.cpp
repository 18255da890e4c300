#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/engine_owner.h"

namespace {

constexpr UINT32 kWindow = 2048;

// What a block says about the ramp of FillRamp, k from 1: the newest k, or 0 for silence.
struct RampView {
    bool consistent;
    UINT32 newest;
};

RampView ViewOfRamp(const AnalysisBlock& block) {
    const float step = -16384.0f;  // -k / 2 * 32768 per k
    float last = block.fBinSamples[kWindow - 1];
    UINT32 newest = UINT32(last / step);
    for (UINT32 i = 0; i < kWindow; ++i) {
        UINT32 back = kWindow - 1 - i;
        float expected = back < newest ? float(newest - back) * step : 0.0f;
        if (block.fBinSamples[i] != expected || block.fBandSamples[i] != expected) return {false, newest};
    }
    bool peaks = block.fHeader[11] == float(double(float(newest)) * 100.0) &&
                 block.fHeader[12] == float(double(2.0f * float(newest)) * 100.0);
    return {peaks, newest};
}

// Frame k of the ramp with `channels` channels: channel 0 is k, channel 1 is -2k and channel 2
// makes the sum -channels * k / 2, the rest 0, so that every sample is -16384k exactly.
void FillRamp(float* frame, UINT32 channels, UINT32 k) {
    for (UINT32 c = 0; c < channels; ++c) frame[c] = 0.0f;
    frame[0] = float(k);
    frame[1] = -2.0f * float(k);
    if (channels > 2) frame[2] = -float(channels - 2) / 2.0f * float(k);
}

// The writer stays at most a few buffers ahead of the reader, so that they keep overlapping, in
// buffers of changing sizes, some longer than the history. Every block the reader gets must be
// one contiguous run of the ramp ending at a frame the writer had produced, never older than the
// previous block. Two channels keep only the channel values, six the mix beside them.
TEST(EngineConcurrency, ReaderSeesOnlyWholeWindows) {
    static constexpr UINT32 kBufferSizes[] = {480, 1, 97, 4096, 2047, 5000, 13, 1024};
    constexpr UINT32 kLongest = std::ranges::max(kBufferSizes);
    constexpr int kReads = 300;
    constexpr size_t kAhead = 2;
    static_assert((kAhead * kReads + kAhead + 1) * kLongest < (1u << 24), "the ramp stays exact in float");

    for (UINT32 channels : {2u, 6u}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        EnginePtr engine = NewEngine();
        KVProcessor* processor = engine->CreateProcessor(channels);
        ASSERT_NE(processor, nullptr);
        std::atomic<bool> readerDone{false};
        std::atomic<UINT32> produced{0};
        std::atomic<int> reads{0};

        std::thread writer([&] {
            std::vector<float> buffer(channels * size_t(kLongest));
            UINT32 next = 1;
            for (size_t turn = 0; !readerDone.load(); ++turn) {
                while (turn > kAhead * size_t(reads.load()) + kAhead && !readerDone.load()) std::this_thread::yield();
                UINT32 size = kBufferSizes[turn % std::size(kBufferSizes)];
                for (UINT32 i = 0; i < size; ++i, ++next) FillRamp(&buffer[size_t(i) * channels], channels, next);
                processor->Process(buffer.data(), buffer.data(), size);
                produced.store(next - 1);
            }
        });

        UINT32 previous = 0;
        UINT32 producedBefore = 0;
        int moving = 0;
        for (int read = 0; read < kReads && !HasFailure(); ++read) {
            while (produced.load() == producedBefore) std::this_thread::yield();
            producedBefore = produced.load();
            AnalysisBlock block;
            engine->ReadAnalysisBlock(&block);
            UINT32 ceiling = produced.load() + kLongest;  // a buffer may be in flight
            reads.fetch_add(1);
            RampView view = ViewOfRamp(block);
            EXPECT_TRUE(view.consistent) << "read " << read << " ending at frame " << view.newest;
            EXPECT_GE(view.newest, previous) << "read " << read;
            EXPECT_LE(view.newest, ceiling) << "read " << read;
            moving += view.newest != previous;
            previous = view.newest;
        }
        readerDone.store(true);
        writer.join();
        EXPECT_GT(moving, 1) << "the reader never got a new window";
    }
}

}  // namespace
