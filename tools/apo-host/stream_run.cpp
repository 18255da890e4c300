/*
 * Carries audio from a source through a locked effect to an optional sink, one buffer at a time,
 * and gathers the run's statistics. The loop reuses one input and one output buffer, whose
 * addresses the effect receives at the lock. Offline, the pass clock decides when analysis runs;
 * in real time, the loop sleeps to keep pace with the audio.
 */
#include "tools/apo-host/stream_run.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "tools/apo-host/locked_stream.h"
#include "tools/apo-host/pass_schedule.h"
#include "tools/apo-host/sample_peak.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

double LoadPercent(const StreamStats& stats, double analysisCpuSeconds, UINT32 rate) {
    // Two seconds of audio that cost 0.01 s in the effect and 0.03 s in analysis give 2 percent; a
    // run without frames gives 0.
    double audio = double(stats.frames) / rate;
    return audio > 0 ? (stats.apoProcessSeconds + analysisCpuSeconds) / audio * 100.0 : 0.0;
}

StreamStats RunStream(IAudioProcessingObject* effect, const NegotiatedFormats& formats, AudioSource& source,
                      AudioSink* sink, UINT32 bufferFrames, Pace pace, PassClock& clock, RecordLog& log,
                      const std::function<void(const StreamStats&)>& onBuffer) {
    auto rt = QueryEffect<IAudioProcessingObjectRT>(effect, IID_IAudioProcessingObjectRT, "IAudioProcessingObjectRT");
    auto config = QueryEffect<IAudioProcessingObjectConfiguration>(effect, IID_IAudioProcessingObjectConfiguration,
                                                                   "IAudioProcessingObjectConfiguration");
    const UINT32 rate = source.Format().rate;
    const size_t samplesPerBuffer = size_t(bufferFrames) * source.Format().channels;
    // The descriptors hold the raw addresses of these vectors, so neither may be resized while the
    // stream is locked.
    std::vector<float> in(samplesPerBuffer), out(samplesPerBuffer);
    APO_CONNECTION_DESCRIPTOR inDescriptor{APO_CONNECTION_BUFFER_TYPE_ALLOCATED, UINT_PTR(in.data()), bufferFrames,
                                           formats.input.get(), APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_DESCRIPTOR outDescriptor{APO_CONNECTION_BUFFER_TYPE_ALLOCATED, UINT_PTR(out.data()), bufferFrames,
                                            formats.output.get(), APO_CONNECTION_DESCRIPTOR_SIGNATURE};

    StreamStats stats;
    // BeforeLock has to come before the lock and AwaitThread after it. When no thread arrives, the
    // loop below runs no pass.
    if (pace == Pace::Offline) clock.BeforeLock();
    LockedStream locked(config.get(), &inDescriptor, &outDescriptor);
    if (pace == Pace::Offline) stats.analysisThread = clock.AwaitThread();
    PassSchedule schedule(rate);
    const Clock::time_point start = Clock::now();
    // A read of 0 frames ends the stream. The last buffer may be short, so what follows counts
    // `frames`, not bufferFrames.
    while (size_t frames = source.Read(in.data(), bufferFrames)) {
        // Only ProcessBuffer is timed; the sink, the passes and the sleep stay out of the load
        // figure.
        const Clock::time_point before = Clock::now();
        ProcessBuffer(rt.get(), in.data(), out.data(), UINT32(frames), source.Format().channels);
        stats.apoProcessSeconds += std::chrono::duration<double>(Clock::now() - before).count();

        stats.peak = PeakOf(out.data(), frames * source.Format().channels, stats.peak);
        if (sink) sink->Write(out.data(), frames);

        stats.frames += frames;
        stats.buffers += 1;
        // Set before RunPass and Look, so that the log's position already includes this buffer
        // when they run.
        log.SetPosition(stats.frames);
        if (pace == Pace::Offline && stats.analysisThread && schedule.PassAfter(stats.frames)) {
            clock.RunPass();
            stats.passes += 1;
        }
        if (pace == Pace::Realtime)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(double(stats.frames) / rate)));
        clock.Look(false);
        stats.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (onBuffer) onBuffer(stats);
    }
    // Unlocked here rather than at the end of the scope, so that the last Look comes after it.
    locked.Unlock();
    clock.Look(true);
    stats.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return stats;
}
