#include "tools/apo-host/host_endpoint.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/module_ids.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/endpoint/awaiting_pass.h"
#include "tools/endpoint/endpoint_id.h"
#include "tools/endpoint/endpoint_lookup.h"

namespace {

// The rate the platform's per-thread cycle counts advance at, in cycles a second, measured against
// the performance counter on the calling thread as it spins for 8 ms; 0 where the platform counts
// no cycles (Wine answers ERROR_CALL_NOT_IMPLEMENTED). A slice in which the thread lost the
// processor counts fewer cycles, so the fastest of a few is the rate.
double MeasuredCyclesPerSecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    double fastest = 0;
    for (int slice = 0; slice < 4; ++slice) {
        ULONG64 first = 0, last = 0;
        LARGE_INTEGER begin, now;
        if (!QueryThreadCycleTime(GetCurrentThread(), &first)) return 0;
        QueryPerformanceCounter(&begin);
        do {
            QueryPerformanceCounter(&now);
        } while (now.QuadPart - begin.QuadPart < frequency.QuadPart / 500);
        QueryThreadCycleTime(GetCurrentThread(), &last);
        double rate = double(last - first) * double(frequency.QuadPart) / double(now.QuadPart - begin.QuadPart);
        if (rate > fastest) fastest = rate;
    }
    return fastest;
}

}  // namespace

struct HostEndpoint::State {
    explicit State(RecordLog& log) : log(log) {}
    ~State() {
        if (publisher) CloseHandle(publisher);
    }

    RecordLog& log;
    // Measured with the endpoint, before the effect runs, so that no pass's time waits on it.
    const double cyclesPerSecond = MeasuredCyclesPerSecond();
    ComRef<IPropertyStore> spectrumStore;  // opened read-write; null: nothing is published
    std::string warning;
    HANDLE publisher = nullptr;  // the claim on the endpoint, which dies with the process
    std::vector<BYTE> seen;      // what the store held when last read for the log
    std::vector<BYTE> pass;      // offline: the record of the pass just published
};

namespace {

double Seconds(const FILETIME& time) {
    return double((ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 1e-7;
}

// No thread of the platform tells its CPU time to another: the analysis thread's is the
// process's, less the host's own thread's. From the cycle counts, which advance with every cycle
// run, at `cyclesPerSecond`; the thread times, which advance only at the clock's tick (10 to
// 15.6 ms), only where the platform counts no cycles.
double OtherThreadsCpuSeconds(double cyclesPerSecond) {
    ULONG64 processCycles = 0, hostCycles = 0;
    if (cyclesPerSecond > 0 && QueryProcessCycleTime(GetCurrentProcess(), &processCycles) &&
        QueryThreadCycleTime(GetCurrentThread(), &hostCycles))
        return processCycles > hostCycles ? double(processCycles - hostCycles) / cyclesPerSecond : 0;
    FILETIME created, exited, kernel, user;
    double process = 0, host = 0;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        process = Seconds(kernel) + Seconds(user);
    if (GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) host = Seconds(kernel) + Seconds(user);
    return process > host ? process - host : 0;
}

// What the store holds under PKEY_SpectrumData, as bytes; empty when it holds no blob.
std::vector<BYTE> Read(IPropertyStore* store) {
    PROPVARIANT value;
    PropVariantInit(&value);
    std::vector<BYTE> bytes;
    if (SUCCEEDED(store->GetValue(PKEY_SpectrumData, &value)) && value.vt == VT_BLOB && value.blob.pBlobData)
        bytes.assign(value.blob.pBlobData, value.blob.pBlobData + value.blob.cbSize);
    PropVariantClear(&value);
    return bytes;
}

void Write(IPropertyStore* store, const std::vector<BYTE>& bytes) {
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_BLOB;
    value.blob.cbSize = ULONG(bytes.size());
    value.blob.pBlobData = const_cast<BYTE*>(bytes.data());
    HRESULT hr = store->SetValue(PKEY_SpectrumData, value);
    if (FAILED(hr)) throw ToolError("the endpoint store refused the host's value: " + HresultText(hr));
}

// A read that meets the effect's SetValue can find no value at all for a moment.
bool IsRecord(const std::vector<BYTE>& bytes) { return bytes.size() == sizeof(SpectrumRecord); }

void Log(RecordLog& log, double cyclesPerSecond, const std::vector<BYTE>& bytes, bool atUnlock) {
    SpectrumRecord record;
    std::memcpy(&record, bytes.data(), sizeof(record));
    log.Record(record, atUnlock, atUnlock ? 0 : OtherThreadsCpuSeconds(cyclesPerSecond));
}

// A mutex of the session named from the endpoint the effect publishes on: the first run's handle
// keeps it in being, so a second run finds it there.
HANDLE ClaimPublisher(const std::string& guid, const std::string& spectrumId) {
    WideString name = WideText("Local\\VEDUDUZO.publisher." + guid);
    HANDLE claim = CreateMutexW(nullptr, FALSE, name.c_str());
    DWORD error = GetLastError();
    if (!claim) throw ToolError("cannot claim endpoint " + spectrumId + ": " + Win32ErrorText(error));
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(claim);
        throw ToolError("endpoint " + spectrumId + " is in use: another run publishes on it");
    }
    return claim;
}

}  // namespace

// The device's own store carries PKEY_AudioEndpoint_GUID, so it serves as both stores of the
// record. The effect then builds the capture-flow ID from that GUID and opens what it names: the
// host looks the same ID up first, to read the records back and to say when there is none.
HostEndpoint::HostEndpoint(const std::string& endpoint, const std::string&, RecordLog& log)
    : state_(std::make_unique<State>(log)) {
    ComRef<IMMDeviceEnumerator> enumerator = DeviceEnumerator();
    ComRef<IMMDevice> device = FindEndpoint(enumerator.get(), endpoint, eCapture);
    std::string id = DeviceIdText(device.get());
    HRESULT hr = device->OpenPropertyStore(STGM_READ, deviceStore_.Out());
    if (FAILED(hr)) throw ToolError("cannot open the property store of endpoint " + id + ": " + HresultText(hr));
    systemEffectsStore_ = ComRef<IPropertyStore>::Borrow(deviceStore_.get());

    std::optional<std::string> guid = NormalizeEndpointGuid(EndpointGuidText(deviceStore_.get()));
    if (!guid) {
        state_->warning = "no spectrum will be published: the store of endpoint " + id + " holds no endpoint GUID";
        return;
    }
    WideString deviceId = EndpointDeviceId(*guid);
    std::string spectrumId = NarrowText(deviceId);
    ComRef<IMMDevice> spectrumDevice;
    hr = enumerator->GetDevice(deviceId.c_str(), spectrumDevice.Out());
    if (FAILED(hr)) {
        state_->warning = "no spectrum will be published: the effect publishes on the capture endpoint " + spectrumId +
                          ", and no device has that ID (" + id + " is not a capture endpoint)";
        return;
    }
    hr = spectrumDevice->OpenPropertyStore(STGM_READWRITE, state_->spectrumStore.Out());
    if (FAILED(hr)) {
        state_->warning = "no spectrum will be published: the store of " + spectrumId +
                          " cannot be opened for writing: " + HresultText(hr);
        return;
    }
    state_->publisher = ClaimPublisher(*guid, spectrumId);
    state_->seen = Read(state_->spectrumStore.get());
}

// While the endpoint is still claimed, so that no other run publishes before the store is given back.
HostEndpoint::~HostEndpoint() {
    IPropertyStore* store = state_->spectrumStore.get();
    if (!store || !IsAwaitingPass(Read(store))) return;
    try {
        Write(store, state_->seen);
    } catch (const ToolError&) {
    }
}

std::string HostEndpoint::Warning() const { return state_->warning; }

void HostEndpoint::AwaitNextPass() {
    IPropertyStore* store = state_->spectrumStore.get();
    if (!store) return;
    std::vector<BYTE> pass = std::exchange(state_->pass, {});
    if (IsRecord(pass)) Log(state_->log, state_->cyclesPerSecond, pass, false);
    Write(store, AwaitingPass(pass));
}

bool HostEndpoint::PassPublished() {
    std::vector<BYTE> bytes = Read(state_->spectrumStore.get());
    if (!IsRecord(bytes)) return false;
    state_->pass = std::move(bytes);
    return true;
}

void HostEndpoint::ReadRecord(bool atUnlock) {
    IPropertyStore* store = state_->spectrumStore.get();
    if (!store) return;
    std::vector<BYTE> bytes = Read(store);
    // The unlock's zero record is in the store now, whatever was there before it.
    if (!IsRecord(bytes) || (!atUnlock && bytes == state_->seen)) return;
    state_->seen = bytes;
    Log(state_->log, state_->cyclesPerSecond, bytes, atUnlock);
}

// The host reads the records back from the store itself: what it did not find, it does not log.
PublishTrouble HostEndpoint::Trouble() const { return {}; }
