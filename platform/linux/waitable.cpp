/*
 * Blocks threads until an object is signalled or a time-out passes on a clock that can be real or
 * stepped by hand. WaitOn puts a Waiter on its own stack and lists it with the object, the timed
 * waiters or both; Signal, AdvanceClock or the wait's own time check then passes it to Resolve,
 * which unlists it and wakes its thread. The lists, handles and clock share one mutex, which
 * callers of the handle and signal functions must already hold.
 */
#include "platform/linux/waitable.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <unordered_set>
#include <vector>

#include "platform/controls.h"

namespace platform_linux {

// Lives in WaitOn's frame, so no list may keep a pointer to it once it is resolved.
struct Waiter {
    std::condition_variable wake;
    Waitable* object;
    bool timed;
    ULONGLONG deadline;  // on the layer's clock
    bool resolved = false;
    DWORD result = WAIT_FAILED;
};

namespace {

using SteadyClock = std::chrono::steady_clock;

struct WaitState {
    std::mutex lock;
    std::unordered_set<Waitable*> handles;
    std::vector<Waiter*> timedWaiters;
    std::condition_variable timedWaitersChanged;
    bool manualClock = false;
    ULONGLONG manualNow = 0;
    // Zero point of the real clock; deadlines are milliseconds from here and are added back to it
    // for wait_until.
    SteadyClock::time_point realStart = SteadyClock::now();
};

WaitState& State() {
    static WaitState* state = new WaitState;  // lives to the end, for threads still waiting then
    return *state;
}

ULONGLONG RealNow(const WaitState& s) {
    return ULONGLONG(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - s.realStart).count());
}

ULONGLONG Now(const WaitState& s) { return s.manualClock ? s.manualNow : RealNow(s); }

// Ends a wait exactly once. Notifying under the lock keeps `wake` alive, as the woken thread
// cannot leave WaitOn before it gets the lock.
void Resolve(WaitState& s, Waiter& waiter, DWORD result) {
    waiter.resolved = true;
    waiter.result = result;
    if (waiter.object) waiter.object->waiters.remove(&waiter);
    if (waiter.timed) std::erase(s.timedWaiters, &waiter);
    waiter.wake.notify_one();
}

// Switching clocks keeps what each timed waiter has left to wait.
void SwitchClock(WaitState& s, bool manual) {
    ULONGLONG before = Now(s);
    s.manualClock = manual;
    s.manualNow = 0;
    ULONGLONG after = Now(s);
    for (Waiter* waiter : s.timedWaiters) {
        // With 5000 before, 0 after and a deadline of 5200, the new deadline is 200. The wake
        // makes the thread choose its kind of wait again for the new clock.
        waiter->deadline = after + (waiter->deadline > before ? waiter->deadline - before : 0);
        waiter->wake.notify_one();
    }
}

}  // namespace

std::unique_lock<std::mutex> LockWaits() { return std::unique_lock(State().lock); }

// The handle is the object's address; membership in the set is what makes it open.
HANDLE OpenHandle(Waitable* object) {
    State().handles.insert(object);
    return object;
}

Waitable* FromHandle(HANDLE handle) {
    auto& handles = State().handles;
    auto found = handles.find(static_cast<Waitable*>(handle));
    return found == handles.end() ? nullptr : *found;
}

// The handle must be open. Waits in progress hold their own references, so the object can outlive
// its handle.
void CloseWaitableHandle(HANDLE handle) {
    Waitable* object = FromHandle(handle);
    State().handles.erase(object);
    ReleaseWaitable(object);
}

void ReleaseWaitable(Waitable* object) {
    if (--object->references == 0) delete object;
}

void Signal(Waitable& object) {
    WaitState& s = State();
    bool releasesAll = object.kind == Waitable::Kind::Thread || object.manualReset;
    if (releasesAll) {
        object.signalled = true;
        while (!object.waiters.empty()) Resolve(s, *object.waiters.front(), WAIT_OBJECT_0);
    } else if (!object.waiters.empty()) {
        Resolve(s, *object.waiters.front(), WAIT_OBJECT_0);  // the wake is consumed on the way
    } else {
        object.signalled = true;
    }
}

DWORD WaitOn(std::unique_lock<std::mutex>& lock, Waitable* object, DWORD milliseconds) {
    WaitState& s = State();
    if (object && object->signalled) {
        // An auto-reset event lets one wait through per signal, so this wait uses the signal up.
        if (object->kind == Waitable::Kind::Event && !object->manualReset) object->signalled = false;
        return WAIT_OBJECT_0;
    }
    if (milliseconds == 0) return WAIT_TIMEOUT;

    Waiter waiter;
    waiter.object = object;
    waiter.timed = milliseconds != INFINITE;
    // For INFINITE the sum is never read, because `timed` is false.
    waiter.deadline = Now(s) + milliseconds;
    if (object) {
        // Keeps the object alive if its handle is closed during the wait.
        ++object->references;
        object->waiters.push_back(&waiter);
    }
    if (waiter.timed) {
        s.timedWaiters.push_back(&waiter);
        s.timedWaitersChanged.notify_all();
    }
    while (!waiter.resolved) {
        if (waiter.timed && !s.manualClock)
            waiter.wake.wait_until(lock, s.realStart + std::chrono::milliseconds(waiter.deadline));
        else
            waiter.wake.wait(lock);
        // Wakes can be spurious or come from a clock switch, so the time is checked again before
        // giving up.
        if (!waiter.resolved && waiter.timed && Now(s) >= waiter.deadline) Resolve(s, waiter, WAIT_TIMEOUT);
    }
    if (object) ReleaseWaitable(object);
    return waiter.result;
}

void ResetClock() {
    auto lock = LockWaits();
    WaitState& s = State();
    if (s.manualClock) SwitchClock(s, false);
}

}  // namespace platform_linux

namespace layer {

using platform_linux::State;

void UseManualClock() {
    auto lock = platform_linux::LockWaits();
    platform_linux::SwitchClock(State(), true);
}

void UseRealClock() {
    auto lock = platform_linux::LockWaits();
    if (State().manualClock) platform_linux::SwitchClock(State(), false);
}

// Does nothing on the real clock.
void AdvanceClock(DWORD milliseconds) {
    auto lock = platform_linux::LockWaits();
    auto& s = State();
    if (!s.manualClock) return;
    s.manualNow += milliseconds;
    // Collected first, because Resolve erases from timedWaiters and would upset a loop over it.
    std::vector<platform_linux::Waiter*> due;
    for (auto* waiter : s.timedWaiters)
        if (waiter->deadline <= s.manualNow) due.push_back(waiter);
    for (auto* waiter : due) platform_linux::Resolve(s, *waiter, WAIT_TIMEOUT);
}

ULONGLONG ClockNowMs() {
    auto lock = platform_linux::LockWaits();
    return platform_linux::Now(State());
}

unsigned TimedWaiters() {
    auto lock = platform_linux::LockWaits();
    return unsigned(State().timedWaiters.size());
}

// The time-out here runs in real time, even under the manual clock, so a test can wait for threads
// to block before it steps the clock. False means too few arrived.
bool AwaitTimedWaiters(unsigned count, DWORD realTimeoutMs) {
    auto lock = platform_linux::LockWaits();
    auto& s = State();
    return s.timedWaitersChanged.wait_for(lock, std::chrono::milliseconds(realTimeoutMs),
                                          [&] { return s.timedWaiters.size() >= count; });
}

}  // namespace layer
