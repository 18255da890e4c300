#include "tools/apo-host/record_log.h"

#include <time.h>

#include <cstring>
#include <utility>

#include "platform/module_ids.h"

namespace {

double ThisThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace

layer::StoreObserver RecordLog::Observer() {
    return [this](const PROPERTYKEY& key, const PROPVARIANT& value) { Add(key, value); };
}

void RecordLog::Add(const PROPERTYKEY& key, const PROPVARIANT& value) {
    if (!(key.fmtid == PKEY_SpectrumData.fmtid && key.pid == PKEY_SpectrumData.pid)) return;
    if (value.vt != VT_BLOB || value.blob.cbSize != sizeof(SpectrumRecord) || !value.blob.pBlobData) return;
    PublishedRecord published{};
    std::memcpy(&published.record, value.blob.pBlobData, sizeof(SpectrumRecord));
    published.frame = position_.load(std::memory_order_relaxed);
    published.atUnlock = std::this_thread::get_id() == hostThread_;
    // The analysis thread's whole CPU time so far: its waits cost nothing, so this is its passes.
    double cpu = published.atUnlock ? 0 : ThisThreadCpuSeconds();
    std::lock_guard<std::mutex> hold(mutex_);
    if (!published.atUnlock) analysisCpuSeconds_ = cpu;
    untaken_.push_back(published);
    latest_ = published;
    count_ += 1;
    spectra_ += published.atUnlock ? 0 : 1;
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

double RecordLog::AnalysisCpuSeconds() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return analysisCpuSeconds_;
}
