// The host's peak resident memory against the length of the audio: the generated sweep of 10
// minutes and of 2 hours, with no outputs and with every output. Each run is a child process of
// its own, so that its peak is its own; the counter is the child's peak resident set.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tools/apo-host/host_session.h"
#include "tools/module/executable_folder.h"

namespace {

HostOptions Sweep(double seconds, const std::filesystem::path& outputs) {
    HostOptions options;
    options.module = ModuleBesideExecutable();
    options.endpoint = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";
    options.seconds = seconds;
    if (!outputs.empty()) {
        options.output = outputs / "sweep.wav";
        options.records = outputs / "records.bin";
        options.recordsText = outputs / "records.txt";
        options.picture = outputs / "spectrum.png";
    }
    return options;
}

// The peak resident bytes of a child that runs the host once; 0 when the run failed.
double ChildPeakBytes(const HostOptions& options) {
    pid_t child = fork();
    if (child == 0) {
        try {
            RunHost(options);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 0;
    return double(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
}

// Arguments: the audio's length in seconds, and 1 for every output.
void BM_HostPeakMemory(benchmark::State& state) {
    const double seconds = double(state.range(0));
    std::filesystem::path outputs;
    if (state.range(1)) {
        char pattern[] = "/tmp/host_memory_bench.XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            state.SkipWithError("no folder for the outputs");
            return;
        }
        outputs = pattern;
    }
    double peak = 0;
    for (auto _ : state) {
        peak = ChildPeakBytes(Sweep(seconds, outputs));
        if (peak == 0) state.SkipWithError("the host run failed");
    }
    if (!outputs.empty()) std::filesystem::remove_all(outputs);
    state.counters["peak_rss_MB"] = peak / 1e6;
    state.counters["x_realtime"] = benchmark::Counter(seconds * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostPeakMemory)
    ->ArgNames({"seconds", "outputs"})
    ->Args({600, 0})
    ->Args({7200, 0})
    ->Args({600, 1})
    ->Args({7200, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
