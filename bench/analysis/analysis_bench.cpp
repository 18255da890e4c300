// The analysis pass (both sequences, both reductions) as the effect runs it, with this
// processor's kernel and with the portable SSE2 one; the literal pass and its transform alone;
// beside FFTW's 2048-point complex single-precision forward transform run twice, as a pass
// transforms twice.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "analysis/analyser.h"
#include "analysis/spectrum_pass.h"
#include "tests/allocation_counter/allocation_counter.h"

namespace {

// Program material at the engine's scale: three tones and a noise floor, peaks near ±32768.
void FillSequence(float* samples, unsigned seed) {
    // The fixed seed makes repeated runs of one build time the same samples.
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, 1500.0);
    for (int k = 0; k < kSequenceLength; ++k) {
        // t goes from 0 towards 1 over the sequence, so each multiplier below is a number of
        // cycles per sequence. 99.0 falls exactly on a transform bin, while 20.4 and 311.7 fall
        // between bins.
        const double t = double(k) / kSequenceLength;
        const double tones = 14000.0 * std::sin(2 * M_PI * 20.4 * t) + 9000.0 * std::sin(2 * M_PI * 99.0 * t + 0.3) +
                             3000.0 * std::sin(2 * M_PI * 311.7 * t + 1.1);
        samples[k] = float(tones + noise(generator));
    }
}

struct Fixture {
    SpectrumAnalyser analyser;
    AnalyserState& state = analyser.state;
    AnalysisSamples samples{};
    // Each sample takes two floats, real then imaginary, hence twice the sequence length.
    float windowed[2][2 * kSequenceLength];  // both sequences, windowed, as the transform sees them

    // Windowing happens once here, so the transform-only benchmarks do not time it. The imaginary
    // parts are zero because the samples are real.
    Fixture() {
        BuildHannWindow(state.fHannWindow);
        FillSequence(samples.fBinSamples, 1);
        FillSequence(samples.fBandSamples, 2);
        const float* sequences[2] = {samples.fBinSamples, samples.fBandSamples};
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < kSequenceLength; ++k) {
                windowed[s][2 * k] = float(double(sequences[s][k]) * state.fHannWindow[k]);
                windowed[s][2 * k + 1] = 0.0f;
            }
    }
};

// Runs `pass` on the fixture as often as the benchmark asks; a pass that allocates is an error.
template <class Pass>
void RunPasses(benchmark::State& st, Fixture& fixture, Pass pass) {
    SpectrumRecord record;
    const unsigned long long before = ThisThreadNewCalls();
    for (auto _ : st) {
        pass(fixture, record);
        benchmark::DoNotOptimize(record);
        benchmark::ClobberMemory();
    }
    const unsigned long long allocations = ThisThreadNewCalls() - before;
    st.counters["allocations"] = double(allocations);
    if (allocations != 0) st.SkipWithError("the analysis pass allocated");
}

// The kernel the analyser chose for this processor.
void BM_AnalysisPass(benchmark::State& st) {
    auto fixture = std::make_unique<Fixture>();
    st.SetLabel(
        std::find_if(std::begin(kSequenceKernels), std::end(kSequenceKernels), [&](const SequenceKernelKind& kind) {
            return kind.analyse == fixture->analyser.analyse;
        })->name);
    RunPasses(st, *fixture, [](Fixture& f, SpectrumRecord& record) { f.analyser.ComputeRecord(f.samples, record); });
}
BENCHMARK(BM_AnalysisPass)->Unit(benchmark::kMicrosecond);

// The SSE2 kernel, which every x86 build can fall back on.
void BM_AnalysisPassPortable(benchmark::State& st) {
    auto fixture = std::make_unique<Fixture>();
    fixture->analyser.analyse = kSequenceKernels[std::size(kSequenceKernels) - 1].analyse;
    RunPasses(st, *fixture, [](Fixture& f, SpectrumRecord& record) { f.analyser.ComputeRecord(f.samples, record); });
}
BENCHMARK(BM_AnalysisPassPortable)->Unit(benchmark::kMicrosecond);

// The literal computation, every bin of every step.
void BM_LiteralPass(benchmark::State& st) {
    auto fixture = std::make_unique<Fixture>();
    RunPasses(st, *fixture,
              [](Fixture& f, SpectrumRecord& record) { ComputeSpectrumRecord(f.state, f.samples, record); });
}
BENCHMARK(BM_LiteralPass)->Unit(benchmark::kMicrosecond);

void BM_ComplexFftTwice(benchmark::State& st) {
    auto fixture = std::make_unique<Fixture>();
    float* data = fixture->state.fFftData;
    for (auto _ : st) {
        for (const auto& input : fixture->windowed) {
            // The transform is given only this one buffer, so the input is copied in again before
            // each call. The FFTW benchmark makes the same copy inside its timed loop, which keeps
            // the two comparable.
            std::memcpy(data, input, sizeof input);
            ComplexFft(data, kSequenceLength, +1);
            benchmark::DoNotOptimize(data);
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_ComplexFftTwice)->Unit(benchmark::kMicrosecond);

void BM_FftwForwardTwice(benchmark::State& st) {
    auto fixture = std::make_unique<Fixture>();
    auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * kSequenceLength));
    // FFTW_MEASURE runs trial transforms that overwrite the buffer, so the plan is made before any
    // input is copied in, and outside the timed loop.
    fftwf_plan plan = fftwf_plan_dft_1d(kSequenceLength, data, data, FFTW_FORWARD, FFTW_MEASURE);
    for (auto _ : st) {
        for (const auto& input : fixture->windowed) {
            std::memcpy(data, input, sizeof input);
            fftwf_execute(plan);
            benchmark::DoNotOptimize(data);
            benchmark::ClobberMemory();
        }
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}
BENCHMARK(BM_FftwForwardTwice)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
