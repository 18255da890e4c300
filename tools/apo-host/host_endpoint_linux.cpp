#include "tools/apo-host/host_endpoint.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/module_ids.h"
#include "platform/shared_store_controls.h"
#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/endpoint/endpoint_id.h"
#include "tools/endpoint/store_folder_text.h"

namespace {

// The clock counts the calling thread alone, so this must run on the thread being measured. 2 s
// and 500000000 ns give 2.5.
double ThisThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Every record set on the store, to the log: PKEY_SpectrumData's blob of a record's size. A value
// set on the thread that made the endpoint, the host's own, is the unlock's.
layer::StoreObserver LogObserver(RecordLog& log) {
    return [&log, host = std::this_thread::get_id()](const PROPERTYKEY& key, const PROPVARIANT& value) {
        if (!(key.fmtid == PKEY_SpectrumData.fmtid && key.pid == PKEY_SpectrumData.pid)) return;
        if (value.vt != VT_BLOB || value.blob.cbSize != sizeof(SpectrumRecord) || !value.blob.pBlobData) return;
        SpectrumRecord record;
        std::memcpy(&record, value.blob.pBlobData, sizeof(record));
        bool atUnlock = std::this_thread::get_id() == host;
        // The analysis thread's whole CPU time so far: its waits cost nothing, so this is its passes.
        log.Record(record, atUnlock, atUnlock ? 0 : ThisThreadCpuSeconds());
    };
}

}  // namespace

// The mutex guards trouble. The folder is set before publishing starts and not changed afterwards,
// so Failed can read it from another thread.
struct HostEndpoint::State {
    WideString deviceId;
    std::string folder;
    mutable std::mutex mutex;
    PublishTrouble trouble;

    // On the thread that set the value: the first failure is said at once, the run goes on.
    void Failed(HRESULT hr) {
        std::lock_guard<std::mutex> hold(mutex);
        // The count rises on every failure, but only the one that finds 0 goes on. After three
        // failures failedWrites is 3 and cause still tells of the first.
        if (trouble.failedWrites++ > 0) return;
        trouble.cause = "cannot write the endpoint store in " + PathText(folder) + ": " + HresultText(hr);
        WriteLine(stderr,
                  "apo-host: warning: " + trouble.cause + "; the run goes on, but other processes miss its records");
    }
};

HostEndpoint::HostEndpoint(const std::string& guid, const std::string& publishFolder, RecordLog& log)
    : state_(std::make_unique<State>()) {
    state_->deviceId = EndpointDeviceId(guid);
    state_->folder = publishFolder;
    LPCWSTR deviceId = state_->deviceId.c_str();
    layer::AddDevice(deviceId, true);
    deviceStore_ = ComRef<IPropertyStore>(layer::DeviceStore(deviceId));
    if (!deviceStore_) throw ToolError("the stand-in endpoint " + guid + " has no property store");
    if (publishFolder.empty()) {
        layer::ObserveStore(deviceStore_.get(), LogObserver(log));
    } else {
        // The callback keeps a plain pointer to the heap-held State, not to the endpoint.
        State* state = state_.get();
        HRESULT hr = layer::PublishDeviceStore(deviceId, publishFolder, LogObserver(log),
                                               [state](HRESULT failure) { state->Failed(failure); });
        // A busy endpoint is also a failed HRESULT, so it is tested before the general case to get
        // its own message.
        if (hr == HRESULT_FROM_WIN32(ERROR_BUSY))
            throw ToolError("endpoint " + guid + " is in use: another run publishes on it in " +
                            PathText(publishFolder));
        if (FAILED(hr))
            throw ToolError("cannot publish the endpoint store in " + PathText(publishFolder) + ": " +
                            StoreFolderText(publishFolder, hr));
    }

    systemEffectsStore_ = ComRef<IPropertyStore>(layer::CreateMemoryStore());
    // The value only points into this string, which must live until SetValue returns and which
    // frees the buffer itself.
    WideString text = WideText(guid);
    PROPVARIANT value{};
    value.vt = VT_LPWSTR;
    value.pwszVal = text.data();
    HRESULT hr = systemEffectsStore_->SetValue(PKEY_AudioEndpoint_GUID, value);
    if (FAILED(hr)) throw ToolError("the system-effects store refused the endpoint GUID: " + HresultText(hr));
}

HostEndpoint::~HostEndpoint() {
    // The observer comes off while the store is still held, before the device is removed. state_
    // outlives this body, so the device ID is still valid below.
    layer::ObserveStore(deviceStore_.get(), nullptr);
    deviceStore_.Reset();
    layer::RemoveDevice(state_->deviceId.c_str());
}

std::string HostEndpoint::Warning() const { return ""; }

// The store's observer has logged every record already, and the manual clock needs no placeholder
// to tell a pass: it knows when the thread waits again.
void HostEndpoint::AwaitNextPass() {}

bool HostEndpoint::PassPublished() { return true; }

void HostEndpoint::ReadRecord(bool) {}

PublishTrouble HostEndpoint::Trouble() const {
    std::lock_guard<std::mutex> hold(state_->mutex);
    return state_->trouble;
}
