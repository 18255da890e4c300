#include "tools/apo-host/pass_clock.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "analysis/analysis_thread.h"
#include "platform/module_ids.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// The thread wakes kPeriod after its last pass; a wait may end a timer tick early, so the host
// counts on this much of it to hand over the next period.
constexpr Ms kPeriod{kAnalysisPeriodMs};
constexpr Ms kHandoverTime = kPeriod - Ms{20};
// Before the thread can wake the host sleeps between reads; from this long before, it reads
// without pause, so that it sees the record, and starts the next handover, the moment it is there.
constexpr Ms kSpinTime{20};
// Real time a pass may take to publish, counted from the audio that completes its period.
constexpr Ms kPassTime{10000};

constexpr const char* kEarlyPassAdvice = ": use fewer channels, a lower rate, a less loaded machine or --pace realtime";

// Put in the store before each offline pass and never published by the effect, whose records are
// 472 bytes: a pass that publishes the very record of the one before still changes the store.
// Readers skip a value of another size.
constexpr BYTE kAwaitingPass[4] = {'w', 'a', 'i', 't'};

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

void Write(IPropertyStore* store, const BYTE* data, size_t size) {
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_BLOB;
    value.blob.cbSize = ULONG(size);
    value.blob.pBlobData = const_cast<BYTE*>(data);
    HRESULT hr = store->SetValue(PKEY_SpectrumData, value);
    if (FAILED(hr)) throw ToolError("the endpoint store refused the host's value: " + HresultText(hr));
}

bool IsAwaitingPass(const std::vector<BYTE>& bytes) {
    return bytes.size() == sizeof(kAwaitingPass) &&
           std::memcmp(bytes.data(), kAwaitingPass, sizeof(kAwaitingPass)) == 0;
}

// A read that meets the effect's SetValue can find no value at all for a moment.
bool IsRecord(const std::vector<BYTE>& bytes) { return bytes.size() == sizeof(SpectrumRecord); }

std::string Milliseconds(Clock::duration time) {
    return std::to_string(std::chrono::duration_cast<Ms>(time).count()) + " ms";
}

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
    std::vector<BYTE> seen{};  // what the store held when last read
    // Offline: no later than the analysis thread began the wait that ends in its next pass.
    Clock::time_point waitFrom{};
};

PassClock::PassClock(Pace pace, HostEndpoint& endpoint, RecordLog& log)
    : state_(std::make_unique<State>(State{pace, endpoint.SpectrumStore(), log})) {
    IPropertyStore* store = state_->store;
    if (!store) return;
    state_->seen = Read(store);
    if (pace == Pace::Offline) Write(store, kAwaitingPass, sizeof(kAwaitingPass));
}

// A run that ended before the unlock gives back what the store held before it.
PassClock::~PassClock() {
    IPropertyStore* store = state_->store;
    if (!store || !IsAwaitingPass(Read(store))) return;
    try {
        Write(store, state_->seen.data(), state_->seen.size());
    } catch (const ToolError&) {
    }
}

// The effect's thread runs on the real clock, whether or not it has a store to publish on; no
// platform service tells the host of it.
bool PassClock::AwaitThread() { return true; }

// The thread starts in the lock and waits before its first pass, as after every other.
void PassClock::BeforeLock() { state_->waitFrom = Clock::now(); }

// The thread's wait began after its last record reached the store, so after the last read that
// did not find it; the handover must end before that wait can, or the pass may see part of it.
// Without a store the effect publishes nothing, and there is no pass to wait for.
void PassClock::RunPass() {
    State& state = *state_;
    if (!state.store) return;
    const Clock::time_point handedOver = Clock::now();
    const Clock::time_point wake = state.waitFrom + kHandoverTime;
    if (handedOver > wake)
        throw ToolError("the analysis pass may have come before its " + Milliseconds(kPeriod) +
                        " of audio was handed over (that ended " + Milliseconds(handedOver - state.waitFrom) +
                        " into the thread's " + Milliseconds(kPeriod) + " wait)" + kEarlyPassAdvice);
    Clock::time_point unseen = handedOver;
    std::vector<BYTE> bytes;
    for (;;) {
        const Clock::time_point before = Clock::now();
        bytes = Read(state.store);
        if (IsRecord(bytes)) break;
        unseen = before;
        if (before - handedOver > kPassTime) throw ToolError("the analysis thread did not publish its pass");
        if (before < wake - kSpinTime) Sleep(1);
    }
    const Clock::time_point seen = Clock::now();
    if (seen < wake)
        throw ToolError("the analysis pass came " + Milliseconds(seen - state.waitFrom) + " into the thread's " +
                        Milliseconds(kPeriod) + " wait, maybe before its audio was handed over" + kEarlyPassAdvice);
    // This pass came no sooner than `wake`, and the next wait begins after it.
    state.waitFrom = std::max(wake, unseen);
    Log(state.log, bytes, false);
    Write(state.store, kAwaitingPass, sizeof(kAwaitingPass));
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
