#include "tools/apo-host/pass_clock.h"

#include <windows.h>

#include "platform/module_ids.h"
#include "tools/apo-host/pass_window.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/endpoint/awaiting_pass.h"

namespace {

using Clock = PassWindow::Clock;

// Real time a pass may take to publish, counted from the audio that completes its period.
constexpr std::chrono::milliseconds kPassTime{10000};

double Seconds(const FILETIME& time) {
    return double((ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 1e-7;
}

// No thread of the platform tells its CPU time to another: the analysis thread's is the
// process's, less the host's own thread's.
double OtherThreadsCpuSeconds() {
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

void Log(RecordLog& log, std::vector<BYTE>& record, bool atUnlock) {
    PROPVARIANT value{};
    value.vt = VT_BLOB;
    value.blob.cbSize = ULONG(record.size());
    value.blob.pBlobData = record.data();
    log.Record(PKEY_SpectrumData, value, atUnlock, atUnlock ? 0 : OtherThreadsCpuSeconds());
}

}  // namespace

struct PassClock::State {
    Pace pace;
    IPropertyStore* store;  // the endpoint's, which outlives the clock; null: nothing is published
    RecordLog& log;
    std::vector<BYTE> seen{};                // what the store held when last read
    PassWindow window{Clock::time_point{}};  // offline: of the next pass
};

PassClock::PassClock(Pace pace, HostEndpoint& endpoint, RecordLog& log)
    : state_(std::make_unique<State>(State{pace, endpoint.SpectrumStore(), log})) {
    IPropertyStore* store = state_->store;
    if (!store) return;
    state_->seen = Read(store);
    if (pace == Pace::Offline) Write(store, AwaitingPass({}));
}

// A run that ended before the unlock gives back what the store held before it.
PassClock::~PassClock() {
    IPropertyStore* store = state_->store;
    if (!store || !IsAwaitingPass(Read(store))) return;
    try {
        Write(store, state_->seen);
    } catch (const ToolError&) {
    }
}

// The effect's thread runs on the real clock, whether or not it has a store to publish on; no
// platform service tells the host of it.
bool PassClock::AwaitThread() { return true; }

// The thread starts in the lock and waits before its first pass, as after every other.
void PassClock::BeforeLock() { state_->window = PassWindow(Clock::now()); }

// The handover must end before the thread can wake; from then on the host reads without pause, so
// that it sees the record, and starts the next handover, the moment it is there.
// Without a store the effect publishes nothing, and there is no pass to wait for.
void PassClock::RunPass() {
    State& state = *state_;
    if (!state.store) return;
    const Clock::time_point handedOver = Clock::now();
    state.window.CheckHandedOver(handedOver);
    Clock::time_point unseen = handedOver;
    std::vector<BYTE> bytes;
    for (;;) {
        const Clock::time_point before = Clock::now();
        bytes = Read(state.store);
        if (IsRecord(bytes)) break;
        unseen = before;
        if (before - handedOver > kPassTime) throw ToolError("the analysis thread did not publish its pass");
        if (before < state.window.Wake()) Sleep(1);
    }
    state.window.Published(Clock::now(), unseen);
    Log(state.log, bytes, false);
    Write(state.store, AwaitingPass(bytes));
}

void PassClock::Look(bool atUnlock) {
    IPropertyStore* store = state_->store;
    if (!store || (state_->pace == Pace::Offline && !atUnlock)) return;
    std::vector<BYTE> bytes = Read(store);
    // The unlock's zero record is in the store now, whatever was there before it.
    if (!IsRecord(bytes) || (!atUnlock && bytes == state_->seen)) return;
    state_->seen = bytes;
    Log(state_->log, bytes, atUnlock);
}
