// apo-host --capture on ALSA devices that are files, and the live loop at its seam, where a device
// that is lost or overruns is made up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <sstream>

#include "tests/tools/live_fixture.h"
#include "tools/apo-host/host_session.h"
#include "tools/common/tool_error.h"
#include "tools/module/executable_folder.h"

namespace {

const std::string kEndpoint = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A summary's lines with each continuation joined to the line before it.
std::string Unwrapped(const std::string& summary) { return std::regex_replace(summary, std::regex("\n {12}"), " "); }

TEST_F(LiveRun, ACapturedSignalComesOutBitIdenticalFromFrameZeroAndWhole) {
    struct Case {
        const char* pcm;
        const char* buffer;  // "": the device's 10 ms
        const char* samples;
        const char* packets;
    };
    const Case cases[] = {
        {"default", "", "32-bit float", "packets     100 of 480 frames; 0 silent, 0 discontinuities, 0 xruns"},
        // 48000 is no multiple of 441: the last packet is cut to the length asked for.
        {"filecap", "441", "32-bit float", "packets     109 of 441 frames;"},
        // More packets than the ring has slots: the writer takes them back to back up to its end.
        {"filecap", "32", "32-bit float", "packets     1500 of 32 frames;"},
        {"intcap", "", "32-bit integer", "packets     100 of 480 frames;"},
    };
    const std::vector<float> signal = TestSignal(48000 * 2);
    // 16-bit values in 32-bit samples: each converts to float exactly.
    std::vector<int32_t> integers(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) integers[i] = int32_t(std::lround(signal[i] * 32767.0f)) * 65536;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pcm) + " " + c.buffer);
        std::vector<float> expected = signal;
        if (std::strcmp(c.pcm, "intcap") == 0) {
            WriteRaw(InFile(), integers);
            for (size_t i = 0; i < signal.size(); ++i) expected[i] = float(integers[i] / 65536) / 32768.0f;
        } else {
            WriteRaw(InFile(), signal);
        }
        std::vector<std::string> args = {"--capture", c.pcm, "--seconds", "1", "--output", out_ / "out.wav"};
        if (*c.buffer) args.insert(args.end(), {"--buffer", c.buffer});
        ToolRun run = Host(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Has(run.out, "processed   48000 frames")) << run.out;
        EXPECT_TRUE(Has(run.out, std::string("device      capture ") + c.pcm + ": " + c.samples + ", 48000 Hz, 2 ch"))
            << run.out;
        EXPECT_TRUE(Has(run.out, c.packets)) << run.out;
        EXPECT_TRUE(Has(run.out, "stopped     after --seconds")) << run.out;
        EXPECT_TRUE(std::regex_search(run.out, std::regex("thread      real-time priority (granted|not granted: )")))
            << run.out;
        SF_INFO info;
        std::vector<float> processed = ReadFloats(out_ / "out.wav", info);
        EXPECT_EQ(info.samplerate, 48000);
        EXPECT_EQ(info.channels, 2);
        ASSERT_EQ(processed.size(), expected.size());
        EXPECT_EQ(std::memcmp(processed.data(), expected.data(), expected.size() * sizeof(float)), 0);
    }
}

TEST_F(LiveRun, BadCapturesFailWithOneLineAndLeaveNothingBehind) {
    WriteRaw(InFile(), TestSignal(4800));
    struct Case {
        std::vector<std::string> args;
        std::string cause;
    };
    const Case cases[] = {
        {{"--capture", "nosuch"}, "apo-host: the capture device nosuch cannot be opened: No such file or directory"},
        {{"--capture", "playonly"}, "apo-host: the capture device playonly cannot be opened: Invalid argument"},
        // Checked before the device opens, as a file's buffer is.
        {{"--capture", "default", "--channels", "64", "--buffer", "16777216"},
         "apo-host: a buffer of 16777216 frames of 64 channels is too large: --buffer times --channels (or the "
         "input's channels) is at most 16777216 samples"},
        {{"--capture", "default", "--rate", "400000"},
         "apo-host: the effect suggests 384000 Hz, 2 ch, 32-bit float for input instead of 400000 Hz, 2 ch, 32-bit "
         "float: the host does not resample or remix"},
        {{"--render", "nosuch"}, "apo-host: the render device nosuch cannot be opened: No such file or directory"},
        {{"--capture", "default", "--buffer", "8388609"},
         "apo-host: a buffer of 8388609 frames of 2 channels is too large: --buffer times --channels (or the "
         "input's channels) is at most 16777216 samples"},
        {{"--capture", "nosuch", "--channels", "4096", "--buffer", "4097"},
         "apo-host: a buffer of 4097 frames of 4096 channels is too large: --buffer times --channels (or the "
         "input's channels) is at most 16777216 samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--seconds", "0.1", "--output", out_ / "o.wav", "--records", out_ / "r.bin"});
        ToolRun run = Host(args);
        ExpectOneLineFailure(run, kExitFailure, "apo-host: ", c.cause);
        EXPECT_EQ(run.err, c.cause + "\n");
        EXPECT_FALSE(std::filesystem::exists(out_ / "o.wav"));
        EXPECT_FALSE(std::filesystem::exists(out_ / "r.bin"));
    }
    ToolRun paced = Host({"--capture", "default", "--pace", "offline"});
    EXPECT_EQ(paced.exitCode, kExitUsage) << "the parser refuses it";
    EXPECT_TRUE(Has(paced.err, "excludes")) << paced.err;
}

// The render device writes out.raw: exactly the processed samples, a file's last short packet
// included, alone or beside --output, from a file or from a capture.
TEST_F(LiveRun, RenderPlaysExactlyTheProcessedSamples) {
    const std::vector<float> signal = TestSignal(10000 * 2);
    WriteFloatWav(out_ / "in.wav", 48000, 2, signal);
    WriteRaw(InFile(), signal);
    struct Case {
        std::vector<std::string> args;
        const char* stopped;
    };
    const Case cases[] = {
        {{out_ / "in.wav", "--render", "default"}, "at the input's end"},
        {{out_ / "in.wav", "--render", "default", "--output", out_ / "out.wav"}, "at the input's end"},
        {{"--capture", "default", "--seconds", "0.208333", "--render", "default", "--output", out_ / "out.wav"},
         "after --seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
        std::filesystem::remove(out_ / "out.wav");
        ToolRun run = Host(c.args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Has(run.out, "processed   10000 frames")) << run.out;
        EXPECT_TRUE(Has(Unwrapped(run.out),
                        "render default: 32-bit float, 48000 Hz, 2 ch; period 480 frames, buffer "
                        "1920 frames"))
            << run.out;
        EXPECT_TRUE(Has(run.out, std::string("stopped     ") + c.stopped)) << run.out;
        std::vector<float> rendered = ReadRaw<float>(RenderedFile());
        ASSERT_EQ(rendered.size(), signal.size());
        EXPECT_EQ(std::memcmp(rendered.data(), signal.data(), signal.size() * sizeof(float)), 0);
        if (c.args.back() == out_ / "out.wav") {
            SF_INFO info;
            std::vector<float> written = ReadFloats(out_ / "out.wav", info);
            ASSERT_EQ(written.size(), signal.size());
            EXPECT_EQ(std::memcmp(written.data(), signal.data(), signal.size() * sizeof(float)), 0);
        }
    }
}

// The FIFO holds a known start of the stream; Ctrl+C comes once the host has read it and waits
// for more, and the writer's end lets the device's read return.
TEST_F(LiveRun, CtrlCStopsTheCaptureAndKeepsAllItProcessed) {
    ASSERT_EQ(mkfifo((out_ / "in.fifo").c_str(), 0600), 0);
    int fifo = open((out_ / "in.fifo").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    // All of it in the FIFO before the host reads: read while it was being written, the file
    // plugin's packets held other samples than those written.
    const std::vector<float> signal = TestSignal(24000 * 2);
    ASSERT_GE(fcntl(fifo, F_SETPIPE_SZ, int(signal.size() * sizeof(float))), int(signal.size() * sizeof(float)));
    ASSERT_EQ(write(fifo, signal.data(), signal.size() * sizeof(float)), ssize_t(signal.size() * sizeof(float)));
    StartedTool host(HostArgs({"--capture", "fifocap", "--output", out_ / "out.wav", "--records", out_ / "r.bin"}));
    int unread = 1;
    for (int i = 0; i < 20000 && unread > 0 && ioctl(fifo, FIONREAD, &unread) == 0; ++i) usleep(1000);
    EXPECT_EQ(unread, 0) << "the host did not read the FIFO";
    usleep(50000);
    kill(host.pid(), SIGINT);
    usleep(100000);
    close(fifo);
    ToolRun run = host.FinishWithin(20);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "stopped     by Ctrl+C")) << run.out;
    SF_INFO info;
    std::vector<float> processed = ReadFloats(out_ / "out.wav", info);
    ASSERT_GE(processed.size(), signal.size());
    EXPECT_EQ(std::memcmp(processed.data(), signal.data(), signal.size() * sizeof(float)), 0);
    EXPECT_TRUE(Has(run.out, "processed   " + std::to_string(processed.size() / 2) + " frames")) << run.out;
    std::string records = ReadFile(out_ / "r.bin");
    ASSERT_GE(records.size(), 472u);
    EXPECT_EQ(records.substr(records.size() - 472), std::string(472, '\0')) << "the zero record last";
}

// A FIFO with a writer that holds it open: the capture reads what was written, then stalls.
class StalledFifo {
public:
    StalledFifo(const std::string& path, const std::vector<float>& samples) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd_, 0);
        const int bytes = int(samples.size() * sizeof(float));
        EXPECT_GE(fcntl(fd_, F_SETPIPE_SZ, std::max(bytes, 4096)), bytes);
        EXPECT_EQ(write(fd_, samples.data(), size_t(bytes)), ssize_t(bytes));
    }
    ~StalledFifo() { close(fd_); }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Each signal stops a capture whose input stalls: what it processed is written in every
// container, whatever --seconds declared, and the summary names the signal.
TEST_F(LiveRun, ASignalStopsAStalledCaptureAndKeepsAllItProcessedWhateverSecondsSaid) {
    struct Case {
        int signal;
        const char* output;
        const char* stopped;
    };
    const Case cases[] = {
        {SIGINT, "out.wav", "by Ctrl+C"},
        {SIGTERM, "out.wav", "by SIGTERM"},
        {SIGHUP, "out.flac", "by SIGHUP (the terminal closed)"},
    };
    // 50 periods of 480 frames.
    const std::vector<float> signal = TestSignal(24000 * 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopped);
        std::filesystem::remove(out_ / "in.fifo");
        StalledFifo fifo(out_ / "in.fifo", signal);
        const std::string output = out_ / c.output;
        StartedTool host(
            HostArgs({"--capture", "fifocap", "--seconds", "10", "--output", output, "--records", out_ / "r.bin"}));
        EXPECT_TRUE(AwaitBlockedIn(host.pid(), "anon_pipe_read")) << "the capture did not stall";
        int unread = -1;
        EXPECT_EQ(ioctl(fifo.fd(), FIONREAD, &unread), 0);
        EXPECT_EQ(unread, 0);
        kill(host.pid(), c.signal);
        ToolRun run = host.FinishWithin(20);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Has(run.out, std::string("stopped     ") + c.stopped)) << run.out;
        EXPECT_TRUE(Has(run.out, "processed   24000 frames")) << run.out;
        SF_INFO info;
        std::vector<float> processed = ReadFloats(output, info);
        ASSERT_EQ(processed.size(), signal.size());
        if (std::strcmp(c.output, "out.wav") == 0) {
            EXPECT_EQ(std::memcmp(processed.data(), signal.data(), signal.size() * sizeof(float)), 0);
        }
        std::string records = ReadFile(out_ / "r.bin");
        ASSERT_GE(records.size(), 472u);
        EXPECT_EQ(records.substr(records.size() - 472), std::string(472, '\0')) << "the zero record last";
    }
}

// A render device whose consumer stalls: ALSA's file plugin writes a FIFO that the test reads a
// first part of, then no more; the plugin retries its write when a signal ends it, so the stream
// is abandoned in the device's write, or in its drain when the input fits the FIFO and the
// device's buffer. Each signal ends the run, all processed written and the device's part a start
// of it.
TEST_F(LiveRun, ASignalEndsARunWhoseRenderDeviceStallsWithAllItProcessedWritten) {
    struct Case {
        int signal;
        std::vector<std::string> input;
        const char* output;
        size_t firstPart;  // frames the test reads
        const char* stopped;
    };
    // 2 s, far more than the FIFO and the device's buffer hold; 0.2 s, which the FIFO's 64 KiB and
    // the device's 1920 frames hold.
    const std::vector<float> signal = TestSignal(96000 * 2);
    const std::vector<float> start(signal.begin(), signal.begin() + 9600 * 2);
    WriteFloatWav(out_ / "in.wav", 48000, 2, signal);
    WriteFloatWav(out_ / "short.wav", 48000, 2, start);
    WriteRaw(InFile(), signal);
    const Case cases[] = {
        {SIGINT, {out_ / "in.wav"}, "out.wav", 4800, "by Ctrl+C"},
        {SIGTERM, {out_ / "in.wav"}, "out.flac", 4800, "by SIGTERM"},
        {SIGTERM, {"--capture", "default", "--seconds", "2"}, "out.wav", 4800, "by SIGTERM"},
        {SIGINT, {out_ / "short.wav"}, "out.wav", 0, "at the input's end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input[0] + " " + c.output);
        std::filesystem::remove(out_ / "out.fifo");
        ASSERT_EQ(mkfifo((out_ / "out.fifo").c_str(), 0600), 0);
        int fifo = open((out_ / "out.fifo").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fifo, 0);
        ASSERT_EQ(fcntl(fifo, F_SETPIPE_SZ, 65536), 65536);
        const std::string output = out_ / c.output;
        std::vector<std::string> args = c.input;
        args.insert(args.end(), {"--render", "fifoout", "--output", output, "--records", out_ / "r.bin"});
        StartedTool host(HostArgs(args));
        std::vector<float> rendered(c.firstPart * 2);
        for (size_t got = 0; got < rendered.size() * sizeof(float);) {
            pollfd ready{fifo, POLLIN, 0};
            ASSERT_EQ(poll(&ready, 1, 20000), 1) << "the host rendered nothing";
            ssize_t n = read(fifo, reinterpret_cast<char*>(rendered.data()) + got,
                             rendered.size() * sizeof(float) - got);
            ASSERT_GT(n, 0);
            got += size_t(n);
        }
        EXPECT_TRUE(AwaitBlockedIn(host.pid(), "anon_pipe_write")) << "the render device did not stall";
        kill(host.pid(), c.signal);
        ToolRun run = host.FinishWithin(20);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(SummaryEntry(run.out, "stopped"),
                  std::string(c.stopped) + ", the render device stalled: what it holds is not played")
            << run.out;
        // What the device took and the FIFO still holds.
        ASSERT_EQ(fcntl(fifo, F_SETFL, O_NONBLOCK), 0);
        float more[4096];
        for (ssize_t n; (n = read(fifo, more, sizeof(more))) > 0;)
            rendered.insert(rendered.end(), more, more + size_t(n) / sizeof(float));
        close(fifo);
        SF_INFO info;
        std::vector<float> processed = ReadFloats(output, info);
        EXPECT_TRUE(Has(run.out, "processed   " + std::to_string(processed.size() / 2) + " frames")) << run.out;
        ASSERT_LT(rendered.size(), processed.size()) << "the device took a part of what was processed";
        EXPECT_EQ(std::memcmp(rendered.data(), signal.data(), rendered.size() * sizeof(float)), 0);
        if (c.firstPart == 0) {
            EXPECT_EQ(processed.size(), start.size());
        } else {
            EXPECT_LT(processed.size(), signal.size()) << "stopped before the input's end";
        }
        if (std::strcmp(c.output, "out.wav") == 0) {
            EXPECT_EQ(std::memcmp(processed.data(), signal.data(), processed.size() * sizeof(float)), 0);
        }
        std::string records = ReadFile(out_ / "r.bin");
        ASSERT_GE(records.size(), 472u);
        EXPECT_EQ(records.substr(records.size() - 472), std::string(472, '\0')) << "the zero record last";
    }
}

// Ctrl+C while the device's open waits (a FIFO no one writes yet) ends the run as any interrupt
// before the stream does.
TEST_F(LiveRun, AnInterruptWhileTheDeviceOpensIsAnInterrupt) {
    ASSERT_EQ(mkfifo((out_ / "in.fifo").c_str(), 0600), 0);
    StartedTool host(HostArgs({"--capture", "fifocap", "--output", out_ / "o.wav", "--records", out_ / "r.bin"}));
    EXPECT_TRUE(AwaitBlockedIn(host.pid(), "wait_for_partner"));
    kill(host.pid(), SIGINT);
    ToolRun run = host.FinishWithin(20);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "apo-host: interrupted\n");
    EXPECT_EQ(out_.Entries(), std::vector<std::string>{"in.fifo"});
}

// The README's recipe, a device that keeps no clock (a plain file), delivers as fast as it is read:
// --pace realtime reads it at the audio's own pace, so that the analysis, on wall time, sees it;
// without it, a run that publishes no spectrum says why.
TEST_F(LiveRun, TheReadmesPlainFileIsCapturedAtItsOwnPaceOnlyWithPaceRealtime) {
    UseReadmeRecipe();
    const std::vector<float> signal = TestSignal(48000 * 2);
    WriteRaw(InFile(), signal);
    ToolRun paced = Host({"--capture", "default", "--seconds", "1", "--pace", "realtime", "--output", out_ / "o.wav"});
    ASSERT_EQ(paced.exitCode, 0) << paced.err;
    std::smatch run, records;
    ASSERT_TRUE(std::regex_search(paced.out, run, std::regex("run         ([0-9.]+) s from"))) << paced.out;
    EXPECT_GE(std::stod(run[1]), 0.95) << "read no faster than real time";
    ASSERT_TRUE(std::regex_search(paced.out, records, std::regex("published \\(([0-9]+) spectra"))) << paced.out;
    EXPECT_GE(std::stoi(records[1]), 3) << paced.out;
    EXPECT_FALSE(Has(paced.out, "--pace realtime")) << paced.out;
    SF_INFO info;
    std::vector<float> processed = ReadFloats(out_ / "o.wav", info);
    ASSERT_EQ(processed.size(), signal.size());
    EXPECT_EQ(std::memcmp(processed.data(), signal.data(), signal.size() * sizeof(float)), 0);

    ToolRun fast = Host({"--capture", "default", "--seconds", "10", "--output", out_ / "o.wav"});
    ASSERT_EQ(fast.exitCode, 0) << fast.err;
    EXPECT_TRUE(std::regex_search(fast.out, std::regex("published \\(0 spectra"))) << fast.out;
    const std::string said = Unwrapped(fast.out);
    EXPECT_TRUE(Has(said, "no spectrum: the device delivered 10.000 s of audio in ")) << fast.out;
    EXPECT_TRUE(Has(said, "for a device that keeps no clock (a plain file), give --pace realtime")) << fast.out;
    ToolRun offline = Host({"--capture", "default", "--pace", "offline"});
    EXPECT_EQ(offline.exitCode, kExitUsage) << offline.out;
}

// Every line of a live summary fits 80 columns.
TEST_F(LiveRun, TheLiveSummaryFitsEightyColumns) {
    WriteRaw(InFile(), TestSignal(4800 * 2));
    WriteFloatWav(out_ / "in.wav", 48000, 2, TestSignal(4800 * 2));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--capture", "default", "--seconds", "0.1", "--render", "default"},
          std::vector<std::string>{out_ / "in.wav", "--render", "default"}}) {
        ToolRun run = Host(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
        EXPECT_TRUE(Has(run.out, "render default: 32-bit float, 48000 Hz, 2 ch;")) << run.out;
    }
}

// A device as a script of packets: each a ramp of `frames` frames, or silence, or an event.
class ScriptedDevice final : public LiveInput {
public:
    struct Step {
        PacketEvent event;
        size_t frames = 0;
        bool silent = false;
    };
    explicit ScriptedDevice(std::vector<Step> steps) : steps_(std::move(steps)) {}
    StreamFormat Format() const override { return FloatFormat(2, 48000); }
    UINT32 PeriodFrames() const override { return 480; }
    std::string Description() const override { return "capture device scripted"; }
    std::string DeviceText() const override { return "capture scripted: 32-bit float, 48000 Hz, 2 ch"; }
    double LatencySeconds() const override { return 0.02; }
    // Plays one step per call and reports the end once the script is used up. The ramp counts
    // samples, not frames, and runs on across packets; silence does not advance it, so a lost or
    // repeated packet shows in the values. Dividing by 65536 is exact in float for ramps this
    // short. The caller's buffer must hold two samples per frame.
    Packet Next(float* samples) override {
        if (next_ == steps_.size()) return {PacketEvent::End, 0, nullptr};
        const Step& step = steps_[next_++];
        for (size_t i = 0; i < step.frames * 2; ++i) samples[i] = step.silent ? 0.0f : float(sample_++) / 65536.0f;
        return {step.event, step.frames, step.event == PacketEvent::Lost ? "No such device" : nullptr};
    }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    size_t sample_ = 0;
};

// Options for calling the live loop inside the test process, where the report can be checked field
// by field instead of as printed text.
HostOptions SeamOptions(const std::string& output) {
    HostOptions options;
    options.module = ModuleBesideExecutable();
    options.endpoint = kEndpoint;
    options.output = output;
    return options;
}

TEST_F(LiveRun, ADeviceLostMidStreamEndsItWithAllBeforeTheLossWritten) {
    using S = ScriptedDevice::Step;
    auto device = std::make_unique<ScriptedDevice>(std::vector<S>{{PacketEvent::Data, 480},
                                                                  {PacketEvent::Timeout},
                                                                  {PacketEvent::Data, 480, true},
                                                                  {PacketEvent::Xrun},
                                                                  {PacketEvent::Suspend},
                                                                  {PacketEvent::Data, 100},
                                                                  {PacketEvent::Lost},
                                                                  {PacketEvent::Data, 480}});
    HostReport report = RunHost(SeamOptions(out_ / "out.wav"), std::move(device), 0);
    ASSERT_TRUE(report.live);
    const LiveStats& live = *report.live;
    EXPECT_EQ(live.stop, LiveStop::Failure);
    EXPECT_EQ(live.failure, "the capture device scripted was lost after 0.022 s: No such device");
    EXPECT_EQ(report.stats.frames, 1060u);
    EXPECT_EQ(live.xruns, 1u);
    EXPECT_EQ(live.suspends, 1u);
    EXPECT_EQ(live.discontinuities, 1u) << "one gap, of an xrun and a suspend together";
    EXPECT_EQ(live.silentPackets, 1u);
    ASSERT_EQ(live.packetSizes.size(), 2u);
    EXPECT_EQ(live.packetSizes[0].frames, 480u);
    EXPECT_EQ(live.packetSizes[0].count, 2u);
    EXPECT_EQ(live.packetSizes[1].frames, 100u);
    EXPECT_TRUE(report.zeroRecordLast);

    SF_INFO info;
    std::vector<float> processed = ReadFloats(out_ / "out.wav", info);
    ASSERT_EQ(processed.size(), 1060u * 2);
    for (size_t i = 0; i < 960; ++i) ASSERT_EQ(processed[i], float(i) / 65536.0f) << i;
    for (size_t i = 960; i < 1920; ++i) ASSERT_EQ(processed[i], 0.0f) << i;
    EXPECT_EQ(processed[1920], 960.0f / 65536.0f) << "the ramp goes on after the gap";
}

TEST_F(LiveRun, TheInputsEndEndsTheStream) {
    using S = ScriptedDevice::Step;
    auto device = std::make_unique<ScriptedDevice>(std::vector<S>{{PacketEvent::Data, 480}, {PacketEvent::Data, 480}});
    HostReport report = RunHost(SeamOptions(out_ / "out.wav"), std::move(device), 0);
    ASSERT_TRUE(report.live);
    EXPECT_EQ(report.live->stop, LiveStop::InputEnd);
    EXPECT_EQ(report.live->failure, "");
    EXPECT_EQ(report.stats.frames, 960u);
}

}  // namespace
