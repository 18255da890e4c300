/*
 * Collects records from the publishing threads under one mutex, while the audio position is a
 * separate atomic that Record reads before it locks. Take empties the queue; the counts and the
 * latest record stay.
 */
#include "tools/apo-host/record_log.h"

#include <utility>

void RecordLog::Record(const SpectrumRecord& record, bool atUnlock, double analysisCpuSeconds) {
    const PublishedRecord published{record, position_.load(std::memory_order_relaxed), atUnlock};
    std::lock_guard<std::mutex> hold(mutex_);
    // The unlock's record brings no CPU time, so the last value from the analysis thread stands.
    if (!atUnlock) analysisCpuSeconds_ = analysisCpuSeconds;
    untaken_.push_back(published);
    latest_ = published;
    count_ += 1;
    // The unlock's record is queued and counted, but is no spectrum and does not move spectraEnd_.
    if (atUnlock) return;
    spectra_ += 1;
    spectraEnd_ = published.frame;
}

std::vector<PublishedRecord> RecordLog::Take() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::exchange(untaken_, {});
}

size_t RecordLog::Count() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return count_;
}

size_t RecordLog::Spectra() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return spectra_;
}

std::optional<PublishedRecord> RecordLog::Latest() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return latest_;
}

uint64_t RecordLog::SpectraEnd() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return spectraEnd_;
}

double RecordLog::AnalysisCpuSeconds() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return analysisCpuSeconds_;
}
