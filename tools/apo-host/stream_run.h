// One stream as the audio engine runs it: lock one input and one output connection, hand every
// buffer to APOProcess, unlock.
#pragma once

#include <functional>

#include "tools/apo-host/negotiation.h"
#include "tools/apo-host/pass_clock.h"
#include "tools/apo-host/record_log.h"
#include "tools/audio/audio_sink.h"
#include "tools/audio/audio_source.h"

struct StreamStats {
    uint64_t frames = 0;
    uint64_t buffers = 0;
    uint64_t passes = 0;           // offline: the passes the host let run
    bool analysisThread = false;   // offline: whether a thread came to wait for its first pass
    double apoProcessSeconds = 0;  // spent inside APOProcess
    double wallSeconds = 0;        // from the first buffer to the unlock
    float peak = 0;                // largest absolute output sample
};

// Percent of one core that real-time use would cost: APOProcess and the analysis passes for
// each second of audio.
double LoadPercent(const StreamStats& stats, double analysisCpuSeconds, UINT32 rate);

// The pass clock is made before the effect is locked. `sink` may be null; `onBuffer` sees the stats after every buffer.
// ToolError on failure.
StreamStats RunStream(IAudioProcessingObject* effect, const NegotiatedFormats& formats, AudioSource& source,
                      AudioSink* sink, UINT32 bufferFrames, Pace pace, PassClock& clock, RecordLog& log,
                      const std::function<void(const StreamStats&)>& onBuffer);
