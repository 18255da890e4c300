// The host's offline throughput for 10 s of 48 kHz stereo through the whole COM path: load,
// register, create, Initialize, negotiate, lock, every buffer and every analysis pass, unlock,
// release, unregister. Counters give the shares of APOProcess and of the analysis thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <stdlib.h>  // mkdtemp
#endif

#include "tools/apo-host/host_session.h"
#include "tools/audio/audio_source.h"
#include "tools/module/executable_folder.h"

namespace {

constexpr double kSeconds = 10.0;
constexpr UINT32 kRate = 48000;
constexpr UINT32 kChannels = 2;

// The sweep rendered once, so that a run measures the host and the effect, not the generator.
class RenderedSweep final : public AudioSource {
public:
    RenderedSweep() : sweep_(MakeSweep(kRate, kChannels, kSeconds)), samples_(sweep_->Frames() * kChannels) {
        sweep_->Read(samples_.data(), sweep_->Frames());
    }
    void Rewind() { next_ = 0; }
    StreamFormat Format() const override { return sweep_->Format(); }
    uint64_t Frames() const override { return sweep_->Frames(); }
    std::string Description() const override { return sweep_->Description(); }
    size_t Read(float* samples, size_t frames) override {
        size_t count = std::min<size_t>(frames, Frames() - next_);
        std::memcpy(samples, samples_.data() + next_ * kChannels, count * kChannels * sizeof(float));
        next_ += count;
        return count;
    }

private:
    std::unique_ptr<AudioSource> sweep_;
    std::vector<float> samples_;
    size_t next_ = 0;
};

HostOptions Offline(UINT32 bufferFrames) {
    HostOptions options;
    options.module = ModuleBesideExecutable();
    options.endpoint = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";
    options.seconds = kSeconds;
    options.bufferFrames = bufferFrames;
    return options;
}

void Report(benchmark::State& state, double apoProcess, double analysis, double records) {
    double iterations = double(state.iterations());
    state.counters["x_realtime"] = benchmark::Counter(kSeconds * iterations, benchmark::Counter::kIsRate);
    // Seconds per second of the run's wall time: the share of each part.
    state.counters["apoprocess_share"] = benchmark::Counter(apoProcess, benchmark::Counter::kIsRate);
    state.counters["analysis_share"] = benchmark::Counter(analysis, benchmark::Counter::kIsRate);
    state.counters["records"] = records / iterations;
}

// Runs the host on the generated sweep, as apo-host does, once an iteration.
void SweepRuns(benchmark::State& state, const HostOptions& options) {
    double apoProcess = 0, analysis = 0, records = 0;
    for (auto _ : state) {
        HostReport report = RunHost(options);
        apoProcess += report.stats.apoProcessSeconds;
        analysis += report.analysisCpuSeconds;
        records += double(report.records);
    }
    Report(state, apoProcess, analysis, records);
}

// The host as apo-host runs it on the generated sweep, publishing no store.
void BM_HostOfflineSweep(benchmark::State& state) { SweepRuns(state, Offline(UINT32(state.range(0)))); }
BENCHMARK(BM_HostOfflineSweep)->Arg(480)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifndef _WIN32
// The same with the endpoint's store published in a folder of the temporary folder (on disk where
// /tmp is) for spectrum-view, as on Linux by default: its x_realtime against the run above is what
// the store costs.
void BM_HostOfflineSweepPublished(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "host_bench.XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    HostOptions options = Offline(UINT32(state.range(0)));
    options.storeFolder = folder;
    SweepRuns(state, options);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HostOfflineSweepPublished)->Arg(480)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The COM path alone, on audio already in memory.
void BM_HostOfflineComPath(benchmark::State& state) {
    HostOptions options = Offline(UINT32(state.range(0)));
    RenderedSweep source;
    double apoProcess = 0, analysis = 0, records = 0;
    for (auto _ : state) {
        source.Rewind();
        HostReport report = RunHost(options, source);
        apoProcess += report.stats.apoProcessSeconds;
        analysis += report.analysisCpuSeconds;
        records += double(report.records);
    }
    Report(state, apoProcess, analysis, records);
}
BENCHMARK(BM_HostOfflineComPath)->Arg(480)->Arg(4800)->Unit(benchmark::kMillisecond)->UseRealTime();

// The generator alone, which the sweep run above pays for.
void BM_SweepGeneration(benchmark::State& state) {
    std::vector<float> buffer(480 * kChannels);
    for (auto _ : state) {
        auto sweep = MakeSweep(kRate, kChannels, kSeconds);
        while (sweep->Read(buffer.data(), 480)) benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(kSeconds * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SweepGeneration)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
