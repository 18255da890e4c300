// APOProcess for 480 and 4096 stereo frames: the copy path without an engine, the path through the
// reference engine, and in place; beside memcpy and memmove of the same bytes and each copy kernel
// this processor runs, so that the kernels chosen on other processors can be set beside memcpy
// here too. Then the time an UnlockForProcess takes while an analysis pass runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/common/locked_effect.h"
#include "effect/buffer_copy.h"
#include "platform/controls.h"

namespace {

constexpr UINT32 kChannels = 2;

size_t BytesOf(UINT32 frames) { return size_t(frames) * kChannels * sizeof(float); }

// In and out in one block, half a page apart in their page offsets, so that no run measures the
// stalls of stores that alias later loads by a multiple of 4096 bytes.
struct Buffers {
    explicit Buffers(UINT32 frames)
        : samples(frames * kChannels),
          memory(2 * samples + 512 + 1024, 0.25f),
          in(memory.data()),
          out(memory.data() + samples + 512) {}
    size_t samples;
    std::vector<float> memory;
    float* in;
    float* out;
};

void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = BytesOf(UINT32(state.range(0)));
    Buffers buffers(UINT32(state.range(0)));
    for (auto _ : state) {
        std::memcpy(buffers.out, buffers.in, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Memmove(benchmark::State& state) {
    const size_t bytes = BytesOf(UINT32(state.range(0)));
    Buffers buffers(UINT32(state.range(0)));
    for (auto _ : state) {
        std::memmove(buffers.out, buffers.in, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

const ProcessorFacts kThisProcessor = ReadProcessorFacts();

void BM_CopyKernel(benchmark::State& state, CopyKernel copy, bool runs) {
    if (!runs) {
        state.SkipWithError("this processor does not run the kernel");
        return;
    }
    const size_t bytes = BytesOf(UINT32(state.range(0)));
    Buffers buffers(UINT32(state.range(0)));
    for (auto _ : state) {
        copy(reinterpret_cast<unsigned char*>(buffers.out), reinterpret_cast<const unsigned char*>(buffers.in), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// range(0): frames; engine: the reference engine in the path; inPlace: one buffer for in and out.
void RunApoProcess(benchmark::State& state, bool engine, bool inPlace) {
    const UINT32 frames = UINT32(state.range(0));
    IPropertyStore* store = PrepareLayer(engine);
    {
        LockedEffect effect(store);
        if (FAILED(effect.hrLock)) state.SkipWithError("lock failed");
        Buffers buffers(frames);
        APO_CONNECTION_PROPERTY inConnection{reinterpret_cast<UINT_PTR>(buffers.in), frames, BUFFER_VALID, 0};
        APO_CONNECTION_PROPERTY outConnection{reinterpret_cast<UINT_PTR>(inPlace ? buffers.in : buffers.out), 0,
                                              BUFFER_INVALID, 0};
        APO_CONNECTION_PROPERTY* ins[] = {&inConnection};
        APO_CONNECTION_PROPERTY* outs[] = {&outConnection};
        for (auto _ : state) {
            effect.rt->APOProcess(1, ins, 1, outs);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BytesOf(frames)));
    }
    store->Release();
    layer::Reset();
}

void BM_ApoProcessCopy(benchmark::State& state) { RunApoProcess(state, false, false); }
void BM_ApoProcessReferenceEngine(benchmark::State& state) { RunApoProcess(state, true, false); }
void BM_ApoProcessInPlace(benchmark::State& state) { RunApoProcess(state, false, true); }
void BM_ApoProcessInPlaceReferenceEngine(benchmark::State& state) { RunApoProcess(state, true, true); }

// UnlockForProcess while a pass runs: on the manual clock a period is let go and the unlock comes
// at once, while the woken thread pulls, transforms and publishes.
void BM_UnlockDuringPass(benchmark::State& state) {
    IPropertyStore* store = PrepareLayer(true);
    layer::UseManualClock();
    for (auto _ : state) {
        LockedEffect effect(store);
        if (FAILED(effect.hrLock) || !layer::AwaitTimedWaiters(1, 10000)) {
            state.SkipWithError("no analysis thread");
            break;
        }
        layer::AdvanceClock(200);
        const auto start = std::chrono::steady_clock::now();
        effect.Unlock();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    store->Release();
    layer::Reset();
}

}  // namespace

BENCHMARK(BM_Memcpy)->Arg(480)->Arg(4096);
BENCHMARK(BM_Memmove)->Arg(480)->Arg(4096);
BENCHMARK_CAPTURE(BM_CopyKernel, Sse2, CopyBytesSse2, true)->Arg(480)->Arg(4096);
BENCHMARK_CAPTURE(BM_CopyKernel, Avx, CopyBytesAvx, kThisProcessor.avx)->Arg(480)->Arg(4096);
BENCHMARK_CAPTURE(BM_CopyKernel, Avx512, CopyBytesAvx512, kThisProcessor.avx512)->Arg(480)->Arg(4096);
BENCHMARK_CAPTURE(BM_CopyKernel, StringsSse2, CopyBytesStringsSse2, kThisProcessor.erms)->Arg(480)->Arg(4096);
BENCHMARK_CAPTURE(BM_CopyKernel, StringsAvx, CopyBytesStringsAvx, kThisProcessor.erms&& kThisProcessor.avx)
    ->Arg(480)
    ->Arg(4096);
BENCHMARK_CAPTURE(BM_CopyKernel, StringsAvx512, CopyBytesStringsAvx512, kThisProcessor.erms&& kThisProcessor.avx512)
    ->Arg(480)
    ->Arg(4096);
BENCHMARK(BM_ApoProcessCopy)->Arg(480)->Arg(4096);
BENCHMARK(BM_ApoProcessReferenceEngine)->Arg(480)->Arg(4096);
BENCHMARK(BM_ApoProcessInPlace)->Arg(480)->Arg(4096);
BENCHMARK(BM_ApoProcessInPlaceReferenceEngine)->Arg(480)->Arg(4096);
BENCHMARK(BM_UnlockDuringPass)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
