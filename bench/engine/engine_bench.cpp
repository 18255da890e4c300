#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

constexpr UINT32 kChannels = 2;

std::vector<float> Signal(UINT32 frames) {
    std::vector<float> samples(size_t(frames) * kChannels);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 97) / 97.0f - 0.5f;
    return samples;
}

// In place, as the effect calls it: the history update is the whole cost.
void BM_ProcessInPlace(benchmark::State& state) {
    UINT32 frames = UINT32(state.range(0));
    CEngine* engine = new CEngine;
    KVProcessor* processor = engine->CreateProcessor(kChannels);
    std::vector<float> buffer = Signal(frames);
    for (auto _ : state) {
        processor->Process(buffer.data(), buffer.data(), frames);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size() * sizeof(float)));
    engine->Destroy();
}

void BM_ProcessOutOfPlace(benchmark::State& state) {
    UINT32 frames = UINT32(state.range(0));
    CEngine* engine = new CEngine;
    KVProcessor* processor = engine->CreateProcessor(kChannels);
    std::vector<float> source = Signal(frames);
    std::vector<float> destination(source.size());
    for (auto _ : state) {
        processor->Process(source.data(), destination.data(), frames);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size() * sizeof(float)));
    engine->Destroy();
}

void BM_Memcpy(benchmark::State& state) {
    UINT32 frames = UINT32(state.range(0));
    std::vector<float> source = Signal(frames);
    std::vector<float> destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(float));
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size() * sizeof(float)));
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
BENCHMARK(BM_ProcessOutOfPlace)->Arg(480)->Arg(4096);
BENCHMARK(BM_Memcpy)->Arg(480)->Arg(4096);
BENCHMARK(BM_ReadAnalysisBlock);

}  // namespace

BENCHMARK_MAIN();
