// apo-host --capture on ALSA devices that are files, and the live loop at its seam, where a device
// that is lost or overruns is made up.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <regex>

#include "tests/tools/live_fixture.h"
#include "tools/apo-host/host_session.h"
#include "tools/common/tool_error.h"
#include "tools/module/executable_folder.h"

namespace {

const std::string kEndpoint = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
        {{"--capture", "default", "--channels", "64", "--buffer", "16777216"},
         "apo-host: the capture device default refuses a period of 16777216 frames: Invalid argument"},
        {{"--capture", "default", "--rate", "400000"},
         "apo-host: the effect suggests 384000 Hz, 2 ch, 32-bit float for input instead of 400000 Hz, 2 ch, 32-bit "
         "float: the host does not resample or remix"},
        {{"--render", "nosuch"}, "apo-host: the render device nosuch cannot be opened: No such file or directory"},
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
        EXPECT_TRUE(Has(run.out, "render default: 32-bit float, 48000 Hz, 2 ch; period 480 frames, buffer 1920 frames"))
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
    EXPECT_TRUE(Has(run.out, "stopped     by an interrupt (Ctrl+C)")) << run.out;
    SF_INFO info;
    std::vector<float> processed = ReadFloats(out_ / "out.wav", info);
    ASSERT_GE(processed.size(), signal.size());
    EXPECT_EQ(std::memcmp(processed.data(), signal.data(), signal.size() * sizeof(float)), 0);
    EXPECT_TRUE(Has(run.out, "processed   " + std::to_string(processed.size() / 2) + " frames")) << run.out;
    std::string records = ReadFile(out_ / "r.bin");
    ASSERT_GE(records.size(), 472u);
    EXPECT_EQ(records.substr(records.size() - 472), std::string(472, '\0')) << "the zero record last";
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
