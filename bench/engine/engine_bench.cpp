#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

constexpr UINT32 kChannels = 2;

std::vector<float> Signal(UINT32 frames, UINT32 channels = kChannels) {
    std::vector<float> samples(size_t(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 97) / 97.0f - 0.5f;
    return samples;
}

// Source and destination in one block, 2048 bytes more than a buffer apart, so that no run
// measures the stalls of stores that alias later loads by a multiple of 4096 bytes (separate
// vectors may land a whole number of pages apart).
struct Buffers {
    explicit Buffers(UINT32 frames)
        : samples(size_t(frames) * kChannels),
          memory(Signal(2 * frames + 512)),
          source(memory.data()),
          destination(memory.data() + samples + 512) {}
    size_t samples;
    std::vector<float> memory;
    float* source;
    float* destination;
};

// In place, as the effect calls it: the history update is the whole cost.
void RunInPlace(benchmark::State& state, UINT32 frames, UINT32 channels) {
    CEngine* engine = new CEngine;
    KVProcessor* processor = engine->CreateProcessor(channels);
    std::vector<float> buffer = Signal(frames, channels);
    for (auto _ : state) {
        processor->Process(buffer.data(), buffer.data(), frames);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size() * sizeof(float)));
    engine->Destroy();
}

void BM_ProcessInPlace(benchmark::State& state) { RunInPlace(state, UINT32(state.range(0)), kChannels); }

// range(1) channels: mono, and the counts whose history keeps the mix beside the channels.
void BM_ProcessInPlaceChannels(benchmark::State& state) {
    RunInPlace(state, UINT32(state.range(0)), UINT32(state.range(1)));
}

void BM_ProcessOutOfPlace(benchmark::State& state) {
    UINT32 frames = UINT32(state.range(0));
    CEngine* engine = new CEngine;
    KVProcessor* processor = engine->CreateProcessor(kChannels);
    Buffers buffers(frames);
    for (auto _ : state) {
        processor->Process(buffers.source, buffers.destination, frames);
        benchmark::DoNotOptimize(buffers.destination);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffers.samples * sizeof(float)));
    engine->Destroy();
}

void BM_Memcpy(benchmark::State& state) {
    Buffers buffers(UINT32(state.range(0)));
    for (auto _ : state) {
        std::memcpy(buffers.destination, buffers.source, buffers.samples * sizeof(float));
        benchmark::DoNotOptimize(buffers.destination);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffers.samples * sizeof(float)));
}

void BM_ReadAnalysisBlock(benchmark::State& state) {
    CEngine* engine = new CEngine;
    KVProcessor* processor = engine->CreateProcessor(kChannels);
    std::vector<float> buffer = Signal(4096);
    processor->Process(buffer.data(), buffer.data(), 4096);
    AnalysisBlock block;
    for (auto _ : state) {
        engine->ReadAnalysisBlock(&block);
        benchmark::DoNotOptimize(&block);
    }
    engine->Destroy();
}

BENCHMARK(BM_ProcessInPlace)->Arg(480)->Arg(4096);
BENCHMARK(BM_ProcessInPlaceChannels)->Args({480, 1})->Args({480, 4})->Args({480, 6})->Args({480, 8});
BENCHMARK(BM_ProcessOutOfPlace)->Arg(480)->Arg(4096);
BENCHMARK(BM_Memcpy)->Arg(480)->Arg(4096);
BENCHMARK(BM_ReadAnalysisBlock);

}  // namespace

BENCHMARK_MAIN();
