// The spectrum records the effect publishes on the endpoint store, with the audio position each
// was published at, handed on in order to whoever takes them; and the counts, the latest record
// and the CPU time the analysis thread has used so far.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "analysis/spectrum_record.h"

struct PublishedRecord {
    SpectrumRecord record;
    uint64_t frame;  // frames handed to the effect when it was published
    bool atUnlock;   // published by UnlockForProcess on the host's thread: the zero record
};

class RecordLog {
public:
    // A record the endpoint's store heard or read, from any thread, with whether it came at the
    // unlock and, when not, the analysis thread's CPU time so far.
    void Record(const SpectrumRecord& record, bool atUnlock, double analysisCpuSeconds);
    void SetPosition(uint64_t frame) { position_.store(frame, std::memory_order_relaxed); }

    // The records published since the last call, in order; the log keeps none of them, so what
    // it holds stays as small as the time between two calls.
    std::vector<PublishedRecord> Take();

    size_t Count() const;         // every record published so far
    size_t Spectra() const;       // of them, those of the running stream, before the unlock's zero record
    uint64_t SpectraEnd() const;  // the audio position of the last of those, 0 before the first
    std::optional<PublishedRecord> Latest() const;
    double AnalysisCpuSeconds() const;

private:
    // Written by the stream's thread with every buffer, so on a line of its own: the mutex beside it
    // is taken by the main thread with every buffer too.
    alignas(64) std::atomic<uint64_t> position_{0};
    alignas(64) mutable std::mutex mutex_;
    std::vector<PublishedRecord> untaken_;
    std::optional<PublishedRecord> latest_;
    size_t count_ = 0;
    size_t spectra_ = 0;
    uint64_t spectraEnd_ = 0;
    double analysisCpuSeconds_ = 0;
};
