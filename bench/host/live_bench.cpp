// The live loop's own cost per packet beside the loop a user would write without the effect: a
// bare snd_pcm_readi of the same PCM, ALSA's file plugin reading 10 s of 48 kHz stereo over the
// null device, which delivers as fast as it is read. The live loop is apo-host's stream thread from
// its first read to its last packet, with APOProcess timed inside it (`stream_per_packet_us`; the
// run's wall time, from the first packet to the unlock, is the benchmark's own);
// `host_over_bare_per_packet_us` is what the loop adds to the bare read, to be held against
// `apoprocess_per_packet_us`. BM_HostReadLoop is the host's read alone, beside BM_BareReadLoop.
#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/apo-host/apo_module.h"
#include "tools/apo-host/host_session.h"
#include "tools/apo-host/live_device.h"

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

// Seconds per packet of a bare read loop over `packets` packets.
double BareReadLoop(size_t packets) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, kPcm, SND_PCM_STREAM_CAPTURE, 0) < 0) return 0;
    snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, kChannels, kRate, 0, 40000);
    std::vector<float> buffer(size_t(kPeriod) * kChannels);
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < packets; ++i) benchmark::DoNotOptimize(snd_pcm_readi(pcm, buffer.data(), kPeriod));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    snd_pcm_close(pcm);
    return seconds / double(packets);
}

void BM_BareReadLoop(benchmark::State& state) {
    double perPacket = 0;
    for (auto _ : state) {
        double seconds = BareReadLoop(kPackets);
        state.SetIterationTime(seconds * kPackets);
        perPacket += seconds;
    }
    state.counters["per_packet_us"] = perPacket / double(state.iterations()) * 1e6;
}
BENCHMARK(BM_BareReadLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

// The host's own read of the device alone, without the effect or the ring: what the live loop's
// reads cost it before anything else runs between them.
void BM_HostReadLoop(benchmark::State& state) {
    double perPacket = 0;
    std::vector<float> buffer(size_t(kPeriod) * kChannels);
    for (auto _ : state) {
        auto input = OpenCapture(kPcm, kRate, kChannels, kPeriod);
        auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < kPackets; ++i) benchmark::DoNotOptimize(input->Next(buffer.data()));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        perPacket += seconds / kPackets;
    }
    state.counters["per_packet_us"] = perPacket / double(state.iterations()) * 1e6;
}
BENCHMARK(BM_HostReadLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LiveLoop(benchmark::State& state) {
    HostOptions options;
    options.module = ModuleBesideExecutable();
    options.endpoint = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";
    double loop = 0, apoProcess = 0, bare = 0, packets = 0;
    for (auto _ : state) {
        HostReport report = RunLiveHost(options, OpenCapture(kPcm, kRate, kChannels, kPeriod), kPackets * kPeriod);
        state.SetIterationTime(report.stats.wallSeconds);
        loop += report.live->loopSeconds;
        apoProcess += report.stats.apoProcessSeconds;
        packets += double(report.stats.buffers);
        bare += BareReadLoop(kPackets) * double(report.stats.buffers);
    }
    state.counters["stream_per_packet_us"] = loop / packets * 1e6;
    state.counters["apoprocess_per_packet_us"] = apoProcess / packets * 1e6;
    state.counters["bare_read_per_packet_us"] = bare / packets * 1e6;
    state.counters["host_over_bare_per_packet_us"] = (loop - bare) / packets * 1e6;
    // At most 1.2 when the host adds no more than APOProcess and a fifth of it.
    state.counters["host_over_bare_per_apoprocess"] = apoProcess > 0 ? (loop - bare) / apoProcess : 0;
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
