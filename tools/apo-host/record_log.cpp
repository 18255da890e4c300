/*
 * Filters the values set on the store down to spectrum records, stamps each with the audio
 * position and files it under one mutex. Take empties the queue, while the counts, the latest
 * record and the CPU time stay for the getters.
 */
#include "tools/apo-host/record_log.h"

#include <cstring>
#include <utility>

#include "platform/module_ids.h"

void RecordLog::Record(const PROPERTYKEY& key, const PROPVARIANT& value, bool atUnlock, double analysisCpuSeconds) {
    if (!(key.fmtid == PKEY_SpectrumData.fmtid && key.pid == PKEY_SpectrumData.pid)) return;
    // The size must match exactly, because the memcpy below reads a whole SpectrumRecord from the
    // blob.
    if (value.vt != VT_BLOB || value.blob.cbSize != sizeof(SpectrumRecord) || !value.blob.pBlobData) return;
    PublishedRecord published{};
    std::memcpy(&published.record, value.blob.pBlobData, sizeof(SpectrumRecord));
    published.frame = position_.load(std::memory_order_relaxed);
    published.atUnlock = atUnlock;
    std::lock_guard<std::mutex> hold(mutex_);
    if (!atUnlock) analysisCpuSeconds_ = analysisCpuSeconds;
    untaken_.push_back(published);
    latest_ = published;
    count_ += 1;
    // An unlock record is queued and counted but leaves spectra_ and spectraEnd_ alone: three
    // spectra and one unlock give Count 4, Spectra 3.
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
