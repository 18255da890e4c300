// One stream as the audio engine runs it, over a source and a sink: lock one input and one output
// connection, hand every packet of the input to APOProcess, unlock. A file or the sweep is
// processed on the host's thread at the run's pace. A live stream (the packets of a capture
// device, or of a file played to a render device) is processed on a thread of the stream's own
// that does nothing else, at real-time priority where the platform grants it; the device's clock
// sets the pace. Either way the host's thread writes the output file, hands the records on and
// shows the progress.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/apo-host/host_endpoint.h"
#include "tools/apo-host/negotiation.h"
#include "tools/apo-host/pass_clock.h"
#include "tools/apo-host/record_log.h"
#include "tools/audio/audio_sink.h"
#include "tools/audio/live_packet.h"

struct StreamStats {
    uint64_t frames = 0;
    uint64_t buffers = 0;
    bool analysisThread = false;   // offline: whether a thread came to wait for its first pass
    double apoProcessSeconds = 0;  // spent inside APOProcess
    double wallSeconds = 0;        // from the first buffer to the unlock
    float peak = 0;                // largest absolute output sample
};

// Percent of one core that real-time use would cost: APOProcess and the analysis passes for
// each second of audio.
double LoadPercent(const StreamStats& stats, double analysisCpuSeconds, UINT32 rate);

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
    std::string failure;         // with LiveStop::Failure, the one line that says why
    std::string interruption;    // with LiveStop::Interrupt, what came ("Ctrl+C", "SIGTERM", ...), when known
    bool renderStalled = false;  // the stop found the render device blocked, and left it
};

// What a stream runs on, and who hears of it.
struct Stream {
    IAudioProcessingObject* effect;
    const NegotiatedFormats& formats;
    LiveInput& input;  // a file's or the sweep's buffers (FilePackets), or a device's periods
    Pace pace;         // Realtime for a live stream, which the device paces
    // Null: on the host's thread at `pace`. Otherwise live, with its own counts kept here: until
    // `frameLimit` frames (0: no limit), the input's end, `interrupted` or a failure of a device;
    // then `render` (may be null) drained unless `interrupted`, and the unlock. A render device
    // still blocked in a write or the drain 300 ms after a stop is abandoned (`live->renderStalled`):
    // the stream's thread and the device are left to the process's end, and the stream ends with
    // what it processed.
    LiveStats* live;
    std::shared_ptr<LiveOutput> render;
    uint64_t frameLimit;
    const std::atomic<bool>* interrupted;
    AudioSink* sink;  // may be null
    // Made before the effect is locked.
    PassClock& clock;
    HostEndpoint& endpoint;
    RecordLog& log;
    // Sees the stats after every buffer offline, after every run of buffers taken at once live, on
    // the host's thread.
    std::function<void(const StreamStats&)> onBuffer;
};

// ToolError on failure: when the stream cannot start, when a file's read, the output file or
// `onBuffer` fails (after a live stream's thread has ended). A device that fails mid-stream ends a
// live stream with `live->failure` set instead, all processed up to then kept.
StreamStats RunStream(const Stream& stream);
