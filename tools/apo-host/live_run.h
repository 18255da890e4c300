// A live stream as the audio engine runs one: the packets of a capture device, or of a file played
// to a render device, each through APOProcess on a thread of the stream's own that does nothing
// else, at real-time priority where the platform grants it; the device's clock sets the pace. The
// host's main thread writes the output file, looks at the records and shows the progress.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "tools/apo-host/stream_run.h"
#include "tools/audio/live_packet.h"

enum class LiveStop { Length, InputEnd, Interrupt, Failure };

struct PacketSize {
    size_t frames;
    uint64_t count;
};

struct LiveStats {
    std::string inputDevice;  // the devices' texts; empty for a file, or without a render device
    std::string renderDevice;
    double latencySeconds = 0;            // the devices' latencies together
    std::string priority;                 // RealTimePriority's text
    std::vector<PacketSize> packetSizes;  // each size the input delivered, in the order first met
    uint64_t silentPackets = 0;           // packets of input all zero
    uint64_t discontinuities = 0;         // packets after a gap: an xrun or a suspend of the input
    uint64_t xruns = 0;                   // of the input and of the render device
    uint64_t suspends = 0;
    double longestApoProcess = 0;  // seconds, of one packet
    double loopSeconds = 0;        // the stream's thread from its first read to its last packet
    LiveStop stop = LiveStop::Length;
    std::string failure;  // with LiveStop::Failure, the one line that says why
};

// Until `frameLimit` frames (0: no limit), the input's end, an interrupt or a failure of a device;
// then unlocks and drains the render device. `sink` and `render` may be null; `onPacket` sees the
// stats after every packet, on the main thread. ToolError when the stream cannot start, or when the
// output file or `onPacket` fails (after the stream's thread has ended); a device that fails
// mid-stream ends the stream with `live.failure` set instead, all processed up to then kept.
StreamStats RunLive(IAudioProcessingObject* effect, const NegotiatedFormats& formats, LiveInput& input,
                    LiveOutput* render, AudioSink* sink, uint64_t frameLimit, PassClock& clock, RecordLog& log,
                    const std::atomic<bool>* interrupted, const std::function<void(const StreamStats&)>& onPacket,
                    LiveStats& live);
