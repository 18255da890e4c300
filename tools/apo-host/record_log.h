// Every spectrum record the effect publishes on the endpoint store, in order, with the audio
// position it was published at, and the CPU time the analysis thread has used so far.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "analysis/analysis_block.h"
#include "platform/controls.h"

struct PublishedRecord {
    SpectrumRecord record;
    uint64_t frame;    // frames handed to the effect when it was published
    bool atUnlock;   // published by UnlockForProcess on the host's thread: the zero record
};

class RecordLog {
public:
    // The host's own thread is the one that constructs the log.
    RecordLog() : hostThread_(std::this_thread::get_id()) {}

    // Watches a store; the observer must be removed before the log goes.
    layer::StoreObserver Observer();
    void SetPosition(uint64_t frame) { position_.store(frame, std::memory_order_relaxed); }

    size_t Count() const;
    std::vector<PublishedRecord> Records() const;
    std::optional<SpectrumRecord> Latest() const;
    double AnalysisCpuSeconds() const;

private:
    void Add(const PROPERTYKEY& key, const PROPVARIANT& value);

    const std::thread::id hostThread_;
    std::atomic<uint64_t> position_{0};
    mutable std::mutex mutex_;
    std::vector<PublishedRecord> records_;
    double analysisCpuSeconds_ = 0;
};
