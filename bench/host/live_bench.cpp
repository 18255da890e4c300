// The live loop's own cost per packet beside the loop a user would write without the effect: a
// bare snd_pcm_readi of the same PCM, ALSA's file plugin reading 10 s of 48 kHz stereo over the
// null device, which delivers as fast as it is read. The live loop is apo-host's stream thread from
// its first read to its last packet, with APOProcess timed inside it (`stream_per_packet_us`; the
// run's wall time, from the first packet to the unlock, is the benchmark's own);
// `host_over_bare_per_packet_us` is what the loop adds to the bare read, to be held against
// `apoprocess_per_packet_us` and against what APOProcess adds to the bare read in the loop a user
// would write (`read_and_process_per_packet_us`). BM_HostReadLoop is the host's read alone, beside
// BM_BareReadLoop.
#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "bench/common/locked_effect.h"
#include "platform/controls.h"
#include "tools/apo-host/host_session.h"
#include "tools/audio/live_device.h"
#include "tools/audio/realtime_priority.h"
#include "tools/module/executable_folder.h"

namespace {

constexpr UINT32 kRate = 48000;
constexpr UINT32 kChannels = 2;
constexpr UINT32 kPeriod = 480;
constexpr size_t kPackets = 1000;
const char* const kPcm = "benchcap";

// A HOME of the benchmark's own whose .asoundrc names the PCM, and the file it reads.
std::filesystem::path MakeDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "live_bench.XXXXXX").string();
    std::filesystem::path home = mkdtemp(pattern.data());
    std::vector<float> samples(size_t(kPackets) * kPeriod * kChannels);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 2000) / 2000.0f - 0.5f;
    std::ofstream((home / "in.raw").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    std::ofstream((home / ".asoundrc").string())
        << "pcm." << kPcm << " { type file slave.pcm \"null\" file \"/dev/null\" infile \""
        << (home / "in.raw").string() << "\" format \"raw\" }\n";
    setenv("HOME", home.c_str(), 1);
    return home;
}

// The PCM as a user would open it, or null.
snd_pcm_t* OpenBarePcm() {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, kPcm, SND_PCM_STREAM_CAPTURE, 0) < 0) return nullptr;
    snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, kChannels, kRate, 0, 40000);
    return pcm;
}

// `loop` on a thread of its own at the host's real-time priority, as the host runs its stream:
// the peers are measured where the host's loop runs, not on the benchmark's thread.
template <typename Loop>
double OnStreamThread(Loop loop) {
    double seconds = 0;
    std::thread([&] {
        RealTimePriority priority;
        seconds = loop();
    }).join();
    return seconds;
}

// Seconds per packet of a bare read loop over `packets` packets.
double BareReadLoop(size_t packets) {
    snd_pcm_t* pcm = OpenBarePcm();
    if (!pcm) return 0;
    std::vector<float> buffer(size_t(kPeriod) * kChannels);
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < packets; ++i) benchmark::DoNotOptimize(snd_pcm_readi(pcm, buffer.data(), kPeriod));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    snd_pcm_close(pcm);
    return seconds / double(packets);
}

// Seconds of `packets` reads of `pcm`, each followed by APOProcess.
double TimedReadAndProcess(IAudioProcessingObjectRT* rt, snd_pcm_t* pcm, size_t packets) {
    std::vector<float> in(size_t(kPeriod) * kChannels), out(in.size());
    APO_CONNECTION_PROPERTY inConnection{UINT_PTR(in.data()), kPeriod, BUFFER_VALID,
                                         APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_PROPERTY outConnection{UINT_PTR(out.data()), 0, BUFFER_INVALID, APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_PROPERTY* ins[] = {&inConnection};
    APO_CONNECTION_PROPERTY* outs[] = {&outConnection};
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < packets; ++i) {
        benchmark::DoNotOptimize(snd_pcm_readi(pcm, in.data(), kPeriod));
        rt->APOProcess(1, ins, 1, outs);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds per packet of the loop a user would write to run the effect on the PCM: the bare read
// into one buffer, then APOProcess from it into another, with the reference engine. What it costs
// beyond the bare read is APOProcess's whole cost in a loop: its own time, and the time the next
// read loses to the caches the effect's work has taken over.
double ReadAndProcessLoop(size_t packets) {
    IPropertyStore* store = PrepareLayer(true);
    double seconds = 0;
    {
        LockedEffect effect(store);
        if (snd_pcm_t* pcm = SUCCEEDED(effect.hrLock) ? OpenBarePcm() : nullptr) {
            seconds = TimedReadAndProcess(effect.rt, pcm, packets);
            snd_pcm_close(pcm);
        }
    }
    store->Release();
    layer::Reset();
    return seconds / double(packets);
}

// Seconds per packet of the host's own read of the device alone, without the effect or the ring:
// what the live loop's reads cost it before anything else runs between them.
double HostReadLoop(size_t packets) {
    auto input = OpenCapture(kPcm, kRate, kChannels, kPeriod);
    std::vector<float> buffer(size_t(kPeriod) * kChannels);
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < packets; ++i) benchmark::DoNotOptimize(input->Next(buffer.data()));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(packets);
}

// A loop of `kPackets` packets per iteration, on a stream thread, its time per packet the counter.
void PerPacket(benchmark::State& state, double (*loop)(size_t packets)) {
    double perPacket = 0;
    for (auto _ : state) {
        double seconds = OnStreamThread([loop] { return loop(kPackets); });
        state.SetIterationTime(seconds * kPackets);
        perPacket += seconds;
    }
    state.counters["per_packet_us"] = perPacket / double(state.iterations()) * 1e6;
}

void BM_BareReadLoop(benchmark::State& state) { PerPacket(state, BareReadLoop); }
void BM_HostReadLoop(benchmark::State& state) { PerPacket(state, HostReadLoop); }
void BM_ReadAndProcessLoop(benchmark::State& state) { PerPacket(state, ReadAndProcessLoop); }
BENCHMARK(BM_BareReadLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostReadLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndProcessLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Each run of the host is followed by a run of each peer, so that the three see the same machine.
// The bare read alone moves by a quarter from one run to the next on a quiet machine, so the
// ratios are also taken run by run, each host run against the peers' runs after it, and their
// medians given (`..._median`).
void BM_LiveLoop(benchmark::State& state) {
    HostOptions options;
    options.module = ModuleBesideExecutable();
    options.endpoint = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";
    double loop = 0, apoProcess = 0, bare = 0, peer = 0, packets = 0;
    std::vector<double> perApoProcess, perUserApoProcess;
    for (auto _ : state) {
        HostReport report = RunHost(options, OpenCapture(kPcm, kRate, kChannels, kPeriod), kPackets * kPeriod);
        state.SetIterationTime(report.stats.wallSeconds);
        const double runPackets = double(report.stats.buffers);
        const double runBare = OnStreamThread([] { return BareReadLoop(kPackets); }) * runPackets;
        const double runPeer = OnStreamThread([] { return ReadAndProcessLoop(kPackets); }) * runPackets;
        const double added = report.live->loopSeconds - runBare;
        if (report.stats.apoProcessSeconds > 0) perApoProcess.push_back(added / report.stats.apoProcessSeconds);
        if (runPeer > runBare) perUserApoProcess.push_back(added / (runPeer - runBare));
        loop += report.live->loopSeconds;
        apoProcess += report.stats.apoProcessSeconds;
        packets += runPackets;
        bare += runBare;
        peer += runPeer;
    }
    state.counters["stream_per_packet_us"] = loop / packets * 1e6;
    state.counters["apoprocess_per_packet_us"] = apoProcess / packets * 1e6;
    state.counters["bare_read_per_packet_us"] = bare / packets * 1e6;
    state.counters["read_and_process_per_packet_us"] = peer / packets * 1e6;
    state.counters["host_over_bare_per_packet_us"] = (loop - bare) / packets * 1e6;
    // At most 1.2 when the host adds no more than APOProcess and a fifth of it: APOProcess timed
    // alone inside the host's loop, and APOProcess's whole cost in the user's loop.
    state.counters["host_over_bare_per_apoprocess"] = apoProcess > 0 ? (loop - bare) / apoProcess : 0;
    state.counters["host_over_bare_per_user_apoprocess"] = peer > bare ? (loop - bare) / (peer - bare) : 0;
    state.counters["host_over_bare_per_apoprocess_median"] = Median(perApoProcess);
    state.counters["host_over_bare_per_user_apoprocess_median"] = Median(perUserApoProcess);
}
BENCHMARK(BM_LiveLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path home = MakeDevice();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
