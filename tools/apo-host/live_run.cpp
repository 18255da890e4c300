/*
 * Runs a live stream on two threads. The stream's thread reads each input packet, passes it
 * through the effect into a ring slot and, with a render device, plays it; the calling thread
 * takes the slots in order, measures the peak, feeds the sink and reports the stats. The buffers,
 * the ring and the lock are in place before the thread starts, and it is joined before the unlock.
 * A device's failure comes back in LiveStats, while an exception on the calling thread unwinds
 * through RunningThread, which stops and joins the other.
 */
#include "tools/apo-host/live_run.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "tools/apo-host/locked_stream.h"
#include "tools/apo-host/packet_ring.h"
#include "tools/apo-host/sample_peak.h"
#include "tools/audio/realtime_priority.h"
#include "tools/audio/stream_format.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the writer may fall behind before the stream's thread waits: about 2 s of audio, in 4 to
// 1024 packets.
size_t RingSlots(UINT32 rate, UINT32 period) { return std::clamp<size_t>(2 * size_t(rate) / period, 4, 1024); }
// Distinct packet sizes counted; a device delivers one or two.
constexpr size_t kPacketSizes = 8;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The stream's thread: everything it touches is made before it starts.
class StreamThread {
public:
    StreamThread(IAudioProcessingObjectRT* rt, LiveInput& input, LiveOutput* render, uint64_t frameLimit,
                 RecordLog& log, PacketRing& ring, LiveStats& live)
        : rt_(rt),
          input_(input),
          render_(render),
          frameLimit_(frameLimit),
          log_(log),
          ring_(ring),
          live_(live),
          channels_(input.Format().channels),
          in_(size_t(input.PeriodFrames()) * channels_) {
        // Count stops adding at kPacketSizes entries, so its push_back never allocates on the
        // stream's thread.
        live_.packetSizes.reserve(kPacketSizes);
    }

    // The effect is locked with this address, so in_ must not be resized once the stream is built.
    float* InBuffer() { return in_.data(); }

    // Until the stream ends, or `stop` or `interrupted` is set.
    void Run(const std::atomic<bool>& stop, const std::atomic<bool>* interrupted) {
        RealTimePriority priority;
        live_.priority = priority.Text();
        const Clock::time_point start = Clock::now();
        // An exception that left a thread's function would terminate the process, so it becomes a
        // LiveStop::Failure here.
        try {
            Loop(stop, interrupted);
        } catch (const std::exception& e) {  // a file's read failed
            Fail(e.what());
        }
        live_.loopSeconds = Seconds(Clock::now() - start);
        // Reached after a failure too: without the close, the writer's loop would wait for packets
        // that never come.
        ring_.Close();
    }

private:
    void Loop(const std::atomic<bool>& stop, const std::atomic<bool>* interrupted) {
        uint64_t done = 0;
        bool gap = false;
        while (!stop.load(std::memory_order_relaxed) &&
               !(interrupted && interrupted->load(std::memory_order_relaxed))) {
            Packet packet = input_.Next(in_.data());
            switch (packet.event) {
            case PacketEvent::Data:
                break;
            case PacketEvent::Timeout:
                // Goes back to the loop's condition, so a stop request is noticed even while no
                // audio arrives.
                continue;
            case PacketEvent::Xrun:
                live_.xruns += 1;
                // Held until the next data packet, so several xruns or suspends in a row count as
                // one discontinuity.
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
            // Trims the last packet to the limit: with a limit of 1000 and packets of 480 frames,
            // the third gives min(480, 1000 - 960) = 40. The subtraction cannot wrap, because the
            // loop returns as soon as `done` reaches the limit.
            const size_t frames = frameLimit_ ? std::min<uint64_t>(packet.frames, frameLimit_ - done) : packet.frames;
            // Takes the size as delivered, not as trimmed, so the frame limit adds no packet size
            // of its own.
            Count(packet.frames, gap);
            gap = false;

            // The effect writes its output straight into the slot the writer takes it from.
            RingSlot& slot = ring_.Free();
            // The two readings enclose the effect's call alone, so a render device that blocks
            // does not add to its load.
            const Clock::time_point before = Clock::now();
            ProcessBuffer(rt_, in_.data(), slot.samples.data(), UINT32(frames), channels_);
            slot.apoProcessSeconds = Seconds(Clock::now() - before);
            live_.longestApoProcess = std::max(live_.longestApoProcess, slot.apoProcessSeconds);
            slot.frames = frames;
            // The slot belongs to this thread until Push, so the device gets its samples before
            // the slot is handed on. Without a device, a plain Data result lets the checks below
            // run unchanged.
            Packet played = render_ ? render_->Write(slot.samples.data(), frames)
                                    : Packet{PacketEvent::Data, frames, nullptr};
            // Pushed before the check for a lost device, so that the packet that met the failure
            // still reaches the output file.
            ring_.Push();
            done += frames;
            log_.SetPosition(done);
            if (played.event == PacketEvent::Xrun) live_.xruns += 1;
            if (played.event == PacketEvent::Lost)
                return Fail("the render device was lost after " + AudioSecondsText(done, input_.Format().rate) + ": " +
                            played.why);
            // Leaves live_.stop alone, so it keeps its initial LiveStop::Length.
            if (frameLimit_ && done >= frameLimit_) return;
        }
        live_.stop = LiveStop::Interrupt;
    }

    void Count(size_t frames, bool afterGap) {
        if (afterGap) live_.discontinuities += 1;
        // True for an empty range as well: a packet of 0 frames counts as silent.
        if (std::all_of(in_.begin(), in_.begin() + ptrdiff_t(frames * channels_), [](float s) { return s == 0; }))
            live_.silentPackets += 1;
        for (PacketSize& size : live_.packetSizes)
            if (size.frames == frames) return void(size.count += 1);
        // Once eight sizes are known, packets of a further size are left out of the list.
        if (live_.packetSizes.size() < kPacketSizes) live_.packetSizes.push_back({frames, 1});
    }

    void Fail(const std::string& why) {
        live_.stop = LiveStop::Failure;
        live_.failure = why;
    }

    IAudioProcessingObjectRT* rt_;
    LiveInput& input_;
    LiveOutput* render_;
    uint64_t frameLimit_;
    RecordLog& log_;
    PacketRing& ring_;
    LiveStats& live_;
    // Declared before in_, whose size is computed from it: members are initialized in the order of
    // declaration.
    UINT32 channels_;
    std::vector<float> in_;
};

// Ends the stream's thread on every way out: asks it to stop, takes what it still hands on, joins it.
class RunningThread {
public:
    RunningThread(StreamThread& stream, PacketRing& ring, const std::atomic<bool>* interrupted)
        : ring_(ring), thread_([this, &stream, interrupted] { stream.Run(stop_, interrupted); }) {}
    ~RunningThread() {
        // The stream's thread may be waiting for a free slot, where it cannot see stop_. Popping
        // until the ring is closed and empty lets it go on to the loop's condition and then to
        // Close, after which the join returns.
        stop_ = true;
        while (ring_.Next()) ring_.Pop();
        thread_.join();
    }

private:
    PacketRing& ring_;
    std::atomic<bool> stop_{false};
    // Declared last, so that stop_ exists before the thread starts to read it.
    std::thread thread_;
};

}  // namespace

StreamStats RunLive(IAudioProcessingObject* effect, const NegotiatedFormats& formats, LiveInput& input,
                    LiveOutput* render, AudioSink* sink, uint64_t frameLimit, PassClock& clock, RecordLog& log,
                    const std::atomic<bool>* interrupted, const std::function<void(const StreamStats&)>& onPacket,
                    LiveStats& live) {
    auto rt = QueryEffect<IAudioProcessingObjectRT>(effect, IID_IAudioProcessingObjectRT, "IAudioProcessingObjectRT");
    auto config = QueryEffect<IAudioProcessingObjectConfiguration>(effect, IID_IAudioProcessingObjectConfiguration,
                                                                   "IAudioProcessingObjectConfiguration");
    const UINT32 period = input.PeriodFrames();
    const UINT32 channels = input.Format().channels;
    // At 48000 Hz with a period of 480 frames the ring gets 2 * 48000 / 480 = 200 slots; a period
    // of 48000 would give 2, which is raised to 4.
    PacketRing ring(RingSlots(input.Format().rate, period), size_t(period) * channels);
    StreamThread stream(rt.get(), input, render, frameLimit, log, ring, live);
    APO_CONNECTION_DESCRIPTOR inDescriptor{APO_CONNECTION_BUFFER_TYPE_ALLOCATED, UINT_PTR(stream.InBuffer()), period,
                                           formats.input.get(), APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    // The output's buffer is given with each packet: the ring's slot it is written to.
    APO_CONNECTION_DESCRIPTOR outDescriptor{APO_CONNECTION_BUFFER_TYPE_EXTERNAL, 0, period, formats.output.get(),
                                            APO_CONNECTION_DESCRIPTOR_SIGNATURE};

    live.inputDevice = input.DeviceText();
    live.renderDevice = render ? render->DeviceText() : "";
    live.latencySeconds = input.LatencySeconds() + (render ? render->LatencySeconds() : 0);

    StreamStats stats;
    // Declared after `stream` and `ring`, so that an exception unlocks the effect while the
    // buffers it was given still exist.
    LockedStream locked(config.get(), &inDescriptor, &outDescriptor);
    const Clock::time_point start = Clock::now();
    {
        // The block around this object joins the thread before the unlock below, so APOProcess is
        // not running when the effect is unlocked.
        RunningThread running(stream, ring, interrupted);
        while (RingSlot* slot = ring.Next()) {
            stats.peak = PeakOf(slot->samples.data(), slot->frames * channels, stats.peak);
            if (sink) sink->Write(slot->samples.data(), slot->frames);
            stats.frames += slot->frames;
            stats.buffers += 1;
            stats.apoProcessSeconds += slot->apoProcessSeconds;
            // From here the stream's thread may overwrite the slot, so everything read from it
            // comes before.
            ring.Pop();
            clock.Look(false);
            stats.wallSeconds = Seconds(Clock::now() - start);
            if (onPacket) onPacket(stats);
        }
    }
    locked.Unlock();
    clock.Look(true);
    // Taken before the drain, so the time the render device needs to play out is not part of the
    // run's wall time.
    stats.wallSeconds = Seconds(Clock::now() - start);
    if (render) render->Drain();
    return stats;
}
