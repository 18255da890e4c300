#include "tools/apo-host/stream_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "tools/apo-host/locked_stream.h"
#include "tools/apo-host/packet_ring.h"
#include "tools/apo-host/sample_peak.h"
#include "tools/audio/realtime_priority.h"
#include "tools/audio/stream_format.h"
#include "tools/common/interrupts.h"

namespace {

using Clock = std::chrono::steady_clock;

// The ring a live stream hands its packets on through. The writer may fall behind about 2 s of
// audio, in 4 to 1024 packets, before the stream's thread waits; it is woken when about 100 ms
// wait, half an analysis period, so that the outputs follow the stream, and each record reaches the
// records file and the view, by no more, at 10 wake-ups a second.
PacketRing LiveRing(const LiveInput& input) {
    const size_t rate = input.Format().rate;
    const size_t period = input.PeriodFrames();
    const size_t slots = std::clamp<size_t>(2 * rate / period, 4, 1024);
    return PacketRing(slots, period * input.Format().channels, std::clamp<size_t>(rate / 10 / period, 1, slots / 2));
}

// Distinct packet sizes counted; a device delivers one or two.
constexpr size_t kPacketSizes = 8;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The stream's thread: everything it touches is made before it starts. It may be abandoned inside
// the render device's write or drain (ALSA's file plugin writing a FIFO that nobody reads retries
// the write that an interrupt ends): from then on it touches nothing but itself and the device,
// which are kept to the process's end.
class StreamThread {
    // Where the thread is.
    enum class At { Loop, RenderWrite, RenderDrain, Abandoned };

public:
    StreamThread(IAudioProcessingObjectRT* rt, LiveInput& input, std::shared_ptr<LiveOutput> render,
                 uint64_t frameLimit, RecordLog& log, LiveStats& live)
        : rt_(rt),
          input_(input),
          render_(std::move(render)),
          frameLimit_(frameLimit),
          log_(log),
          ring_(LiveRing(input)),
          live_(live),
          channels_(input.Format().channels),
          in_(size_t(input.PeriodFrames()) * channels_) {
        live_.packetSizes.reserve(kPacketSizes);
    }

    float* InBuffer() { return in_.data(); }
    PacketRing& Ring() { return ring_; }

    // Until the stream ends, or `stop` or `interrupted` is set.
    void Run(const std::atomic<bool>& stop, const std::atomic<bool>* interrupted) {
        RealTimePriority priority;
        live_.priority = priority.Text();
        start_ = Clock::now();
        try {
            Loop(stop, interrupted);
        } catch (const std::exception& e) {  // a file's read failed
            Fail(e.what());
        }
        live_.loopSeconds = Seconds(Clock::now() - start_);
        // All of it heard (or written) before the unlock; a stop stops the sound at once.
        if (render_ && live_.stop != LiveStop::Interrupt) {
            Enter(At::RenderDrain);
            render_->Drain();
            Leave(At::RenderDrain);
        }
        ring_.Close();
    }

    // From another thread, after a stop: true when the thread was inside the render device's
    // write or drain, which it will not leave. A stream abandoned in a write ends as a stop ends
    // it; in the drain, as it had ended.
    bool Abandon() {
        At at = at_.load();
        if ((at != At::RenderWrite && at != At::RenderDrain) || !at_.compare_exchange_strong(at, At::Abandoned))
            return false;
        if (at == At::RenderWrite) {
            live_.stop = LiveStop::Interrupt;
            live_.loopSeconds = Seconds(Clock::now() - start_);
        }
        live_.renderStalled = true;
        ring_.Close();
        return true;
    }
    bool Abandoned() const { return at_.load() == At::Abandoned; }

private:
    void Loop(const std::atomic<bool>& stop, const std::atomic<bool>* interrupted) {
        auto stopped = [&] {
            return stop.load(std::memory_order_relaxed) ||
                   (interrupted && interrupted->load(std::memory_order_relaxed));
        };
        uint64_t done = 0;
        bool gap = false;
        while (!stopped()) {
            Packet packet = input_.Next(in_.data());
            // A read that an interrupt ended may have cut the packet's samples short.
            if (stopped()) break;
            switch (packet.event) {
            case PacketEvent::Data:
                break;
            case PacketEvent::Timeout:
                continue;
            case PacketEvent::Xrun:
                live_.xruns += 1;
                gap = true;
                continue;
            case PacketEvent::Suspend:
                live_.suspends += 1;
                gap = true;
                continue;
            case PacketEvent::End:
                live_.stop = LiveStop::InputEnd;
                return;
            case PacketEvent::Lost:
                return Fail("the " + input_.Description() + " was lost after " +
                            AudioSecondsText(done, input_.Format().rate) + ": " + packet.why);
            }
            const size_t frames = frameLimit_ ? std::min<uint64_t>(packet.frames, frameLimit_ - done) : packet.frames;
            Count(packet.frames, gap);
            gap = false;

            // The effect writes its output straight into the slot the writer takes it from.
            RingSlot& slot = ring_.Free();
            const Clock::time_point before = Clock::now();
            ProcessBuffer(rt_, in_.data(), slot.samples, UINT32(frames), channels_);
            slot.apoProcessSeconds = Seconds(Clock::now() - before);
            live_.longestApoProcess = std::max(live_.longestApoProcess, slot.apoProcessSeconds);
            slot.frames = frames;
            ring_.Push();
            done += frames;
            log_.SetPosition(done);
            // A render device that stops taking packets holds the stream only until a stop.
            for (size_t played = 0; render_ && played < frames && !stopped();) {
                Enter(At::RenderWrite);
                Packet written = render_->Write(slot.samples + played * channels_, frames - played);
                Leave(At::RenderWrite);
                if (written.event == PacketEvent::Lost)
                    return Fail("the render device was lost after " + AudioSecondsText(done, input_.Format().rate) +
                                ": " + written.why);
                if (written.event == PacketEvent::Xrun) live_.xruns += 1;
                played += written.frames;
            }
            if (frameLimit_ && done >= frameLimit_) return;
        }
        live_.stop = LiveStop::Interrupt;
    }

    // Around the render device's calls, the only ones the thread may be abandoned in: once
    // abandoned, it never comes back to the stream.
    void Enter(At call) { at_.store(call); }
    void Leave(At call) {
        if (!at_.compare_exchange_strong(call, At::Loop))
            for (;;) at_.wait(At::Abandoned);
    }

    void Count(size_t frames, bool afterGap) {
        if (afterGap) live_.discontinuities += 1;
        if (std::all_of(in_.begin(), in_.begin() + ptrdiff_t(frames * channels_), [](float s) { return s == 0; }))
            live_.silentPackets += 1;
        for (PacketSize& size : live_.packetSizes)
            if (size.frames == frames) return void(size.count += 1);
        if (live_.packetSizes.size() < kPacketSizes) live_.packetSizes.push_back({frames, 1});
    }

    void Fail(const std::string& why) {
        live_.stop = LiveStop::Failure;
        live_.failure = why;
    }

    IAudioProcessingObjectRT* rt_;
    LiveInput& input_;
    std::shared_ptr<LiveOutput> render_;
    uint64_t frameLimit_;
    RecordLog& log_;
    PacketRing ring_;
    LiveStats& live_;
    UINT32 channels_;
    std::vector<float> in_;
    Clock::time_point start_;
    std::atomic<At> at_{At::Loop};
};

// Ends the stream's thread on every way out: asks it to stop, takes what it still hands on, joins it.
// Once a stop or an interrupt came, a watcher ends the device's call the thread may be blocked in
// (a FIFO's read that never returns), again each wait until the thread has ended; a thread still
// in the render device's write or drain 300 ms after the stop is abandoned there instead, so that
// a stop ends the stream within a second whatever the device does.
class RunningThread {
public:
    RunningThread(StreamThread& stream, const std::atomic<bool>* interrupted)
        : stream_(stream),
          thread_([this, interrupted] {
              stream_.Run(stop_, interrupted);
              std::lock_guard<std::mutex> lock(mutex_);
              ended_ = true;
              endedChanged_.notify_one();
          }),
          watcher_([this, interrupted] { Watch(interrupted); }) {}
    ~RunningThread() {
        stop_ = true;
        PacketRing& ring = stream_.Ring();
        while (size_t waiting = ring.Next()) ring.Pop(waiting);
        watcher_.join();
        if (stream_.Abandoned())
            thread_.detach();
        else
            thread_.join();
    }

private:
    static constexpr std::chrono::milliseconds kWatch{100};
    static constexpr std::chrono::milliseconds kAbandonAfter{300};

    void Watch(const std::atomic<bool>* interrupted) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::optional<Clock::time_point> stopped;
        while (!endedChanged_.wait_for(lock, kWatch, [this] { return ended_; })) {
            if (!stop_ && !(interrupted && *interrupted)) continue;
            if (!stopped) stopped = Clock::now();
            if (Clock::now() - *stopped >= kAbandonAfter && stream_.Abandon()) return;
            EndBlockingCall(thread_);
        }
    }

    StreamThread& stream_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable endedChanged_;
    bool ended_ = false;
    std::thread thread_;
    std::thread watcher_;
};

// A thread abandoned in a device's call still uses `stream`, and the device it holds: never
// destroyed, and reachable, so that a leak check does not count them.
void KeepToProcessEnd(std::shared_ptr<StreamThread> stream) {
    static auto* const kept = new std::vector<std::shared_ptr<StreamThread>>;
    kept->push_back(std::move(stream));
}

// Processed frames the host takes at once: a packet, or the packets that wait in a live stream's
// ring back to back, so that they cost the output one write.
struct Processed {
    const float* samples;
    size_t frames;
    uint64_t buffers;
    double apoProcessSeconds;
};

// Where the stream's packets go through APOProcess, and where the host takes them from after.
class Processing {
public:
    virtual ~Processing() = default;
    // The connections' buffers; the output's null when each packet is given its own.
    virtual float* Input() = 0;
    virtual float* Output() = 0;
    // After the lock, at `start`.
    virtual void Start(Clock::time_point start) = 0;
    // The next packets processed; none at the stream's end.
    virtual std::optional<Processed> Next() = 0;
    // The host has taken them, and `stats` count them.
    virtual void Done(const StreamStats& stats) = 0;
    // Before the unlock, on every way out.
    virtual void Stop() = 0;
};

// On the host's thread, a packet at a time: offline with the pass clock's passes between packets,
// the records a pure function of the input; realtime one packet per packet of wall time.
class OnHostThread final : public Processing {
public:
    OnHostThread(IAudioProcessingObjectRT* rt, const Stream& stream)
        : rt_(rt),
          stream_(stream),
          rate_(stream.input.Format().rate),
          channels_(stream.input.Format().channels),
          in_(size_t(stream.input.PeriodFrames()) * channels_),
          out_(in_.size()),
          schedule_(rate_) {}

    float* Input() override { return in_.data(); }
    float* Output() override { return out_.data(); }
    void Start(Clock::time_point start) override { start_ = start; }

    std::optional<Processed> Next() override {
        Packet packet = stream_.input.Next(in_.data());
        if (packet.event != PacketEvent::Data) return std::nullopt;
        const Clock::time_point before = Clock::now();
        ProcessBuffer(rt_, in_.data(), out_.data(), UINT32(packet.frames), channels_);
        return Processed{out_.data(), packet.frames, 1, Seconds(Clock::now() - before)};
    }

    void Done(const StreamStats& stats) override {
        stream_.log.SetPosition(stats.frames);
        if (stream_.pace == Pace::Offline && stats.analysisThread && schedule_.PassAfter(stats.frames)) {
            stream_.clock.RunPass(stream_.endpoint);
            stream_.endpoint.AwaitNextPass();
        }
        if (stream_.pace == Pace::Realtime)
            std::this_thread::sleep_until(start_ + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(double(stats.frames) / rate_)));
    }

    void Stop() override {}

private:
    IAudioProcessingObjectRT* rt_;
    const Stream& stream_;
    UINT32 rate_;
    UINT32 channels_;
    std::vector<float> in_;
    std::vector<float> out_;
    PassSchedule schedule_;
    Clock::time_point start_;
};

// On the stream's own thread, which hands each packet on through the ring.
class OnStreamThread final : public Processing {
public:
    OnStreamThread(IAudioProcessingObjectRT* rt, const Stream& stream)
        : thread_(std::make_shared<StreamThread>(rt, stream.input, stream.render, stream.frameLimit, stream.log,
                                                 *stream.live)),
          ring_(thread_->Ring()),
          interrupted_(stream.interrupted),
          period_(stream.input.PeriodFrames()),
          channels_(stream.input.Format().channels) {
        LiveStats& live = *stream.live;
        live.inputDevice = stream.input.DeviceText();
        live.renderDevice = stream.render ? stream.render->DeviceText() : "";
        live.latencySeconds = stream.input.LatencySeconds() + (stream.render ? stream.render->LatencySeconds() : 0);
    }

    float* Input() override { return thread_->InBuffer(); }
    float* Output() override { return nullptr; }
    void Start(Clock::time_point) override { running_.emplace(*thread_, interrupted_); }
    // All that wait, up to the ring's end or a packet cut short, after which the next slot's
    // samples do not follow on.
    std::optional<Processed> Next() override {
        const size_t waiting = ring_.Next();
        if (!waiting) return std::nullopt;
        const RingSlot& first = ring_.Waiting(0);
        Processed run{first.samples, first.frames, 1, first.apoProcessSeconds};
        while (run.buffers < waiting && run.frames == run.buffers * period_) {
            const RingSlot& next = ring_.Waiting(run.buffers);
            if (next.samples != first.samples + run.frames * channels_) break;
            run.frames += next.frames;
            run.buffers += 1;
            run.apoProcessSeconds += next.apoProcessSeconds;
        }
        taken_ = run.buffers;
        return run;
    }
    void Done(const StreamStats&) override { ring_.Pop(taken_); }
    void Stop() override {
        running_.reset();
        if (thread_->Abandoned()) KeepToProcessEnd(thread_);
    }

private:
    std::shared_ptr<StreamThread> thread_;
    PacketRing& ring_;
    const std::atomic<bool>* interrupted_;
    size_t period_;
    UINT32 channels_;
    size_t taken_ = 0;
    std::optional<RunningThread> running_;
};

// Stops the processing on every way out of the stream's loop.
struct Stopping {
    ~Stopping() { processing.Stop(); }
    Processing& processing;
};

}  // namespace

double LoadPercent(const StreamStats& stats, double analysisCpuSeconds, UINT32 rate) {
    // Two seconds of audio that cost 0.01 s in the effect and 0.03 s in analysis give 2 percent; a
    // run without frames gives 0.
    double audio = double(stats.frames) / rate;
    return audio > 0 ? (stats.apoProcessSeconds + analysisCpuSeconds) / audio * 100.0 : 0.0;
}

StreamStats RunStream(const Stream& stream) {
    auto rt = QueryEffect<IAudioProcessingObjectRT>(stream.effect, IID_IAudioProcessingObjectRT,
                                                    "IAudioProcessingObjectRT");
    auto config = QueryEffect<IAudioProcessingObjectConfiguration>(
        stream.effect, IID_IAudioProcessingObjectConfiguration, "IAudioProcessingObjectConfiguration");
    std::unique_ptr<Processing> processing;
    if (stream.live)
        processing = std::make_unique<OnStreamThread>(rt.get(), stream);
    else
        processing = std::make_unique<OnHostThread>(rt.get(), stream);
    const UINT32 period = stream.input.PeriodFrames();
    APO_CONNECTION_DESCRIPTOR inDescriptor{APO_CONNECTION_BUFFER_TYPE_ALLOCATED, UINT_PTR(processing->Input()), period,
                                           stream.formats.input.get(), APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    // A live stream's output buffer is given with each packet: the ring's slot it is written to.
    float* out = processing->Output();
    APO_CONNECTION_DESCRIPTOR outDescriptor{
        out ? APO_CONNECTION_BUFFER_TYPE_ALLOCATED : APO_CONNECTION_BUFFER_TYPE_EXTERNAL, UINT_PTR(out), period,
        stream.formats.output.get(), APO_CONNECTION_DESCRIPTOR_SIGNATURE};

    StreamStats stats;
    if (stream.pace == Pace::Offline) stream.clock.BeforeLock();
    LockedStream locked(config.get(), &inDescriptor, &outDescriptor);
    if (stream.pace == Pace::Offline) stats.analysisThread = stream.clock.AwaitThread();
    const Clock::time_point start = Clock::now();
    {
        processing->Start(start);
        Stopping stopping{*processing};
        const UINT32 channels = stream.input.Format().channels;
        while (std::optional<Processed> taken = processing->Next()) {
            stats.peak = PeakOf(taken->samples, taken->frames * channels, stats.peak);
            if (stream.sink) stream.sink->Write(taken->samples, taken->frames);
            stats.frames += taken->frames;
            stats.buffers += taken->buffers;
            stats.apoProcessSeconds += taken->apoProcessSeconds;
            processing->Done(stats);
            // Offline, each record is read as its pass is run.
            if (stream.pace == Pace::Realtime) stream.endpoint.ReadRecord(false);
            stats.wallSeconds = Seconds(Clock::now() - start);
            if (stream.onBuffer) stream.onBuffer(stats);
        }
    }
    locked.Unlock();
    stream.endpoint.ReadRecord(true);
    stats.wallSeconds = Seconds(Clock::now() - start);
    return stats;
}
