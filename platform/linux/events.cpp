// Events, waits on handles, CloseHandle and Sleep.
#include <atomic>
#include <sched.h>

#include "platform/controls.h"
#include "platform/linux/counters.h"
#include "platform/linux/thread_state.h"
#include "platform/linux/waitable.h"

using namespace platform_linux;

namespace {

// A flag, not a count: two requests before the next CreateEventW still fail only one call.
std::atomic<bool> gFailNextCreateEvent{false};

// The event a handle names, or null with ERROR_INVALID_HANDLE. Under LockWaits.
Waitable* EventFromHandle(HANDLE handle) {
    Waitable* object = FromHandle(handle);
    if (object && object->kind == Waitable::Kind::Event) return object;
    SetError(ERROR_INVALID_HANDLE);
    return nullptr;
}

}  // namespace

namespace platform_linux {

void ResetEventFailures() { gFailNextCreateEvent = false; }

}  // namespace platform_linux

void layer::FailNextCreateEvent() { gFailNextCreateEvent = true; }

// Names are not shared between callers: every event is a new one.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR) {
    CountSystemCall();
    // The exchange reads and clears in one step, so of several threads creating events at once
    // just one gets the failure.
    if (gFailNextCreateEvent.exchange(false)) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Set up before the lock is taken, as no other thread can reach the event until OpenHandle
    // gives it a handle.
    auto* event = new Waitable(Waitable::Kind::Event, bManualReset != FALSE);
    event->signalled = bInitialState != FALSE;
    auto lock = LockWaits();
    return OpenHandle(event);
}

BOOL SetEvent(HANDLE hEvent) {
    CountSystemCall();
    // Held from the lookup through the signal, so that a CloseHandle on another thread cannot come
    // between them.
    auto lock = LockWaits();
    Waitable* event = EventFromHandle(hEvent);
    if (!event) return FALSE;
    Signal(*event);
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
    CountSystemCall();
    auto lock = LockWaits();
    Waitable* event = EventFromHandle(hEvent);
    if (!event) return FALSE;
    event->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    CountSystemCall();
    auto lock = LockWaits();
    // Accepts whatever kind of object the handle names, while SetEvent and ResetEvent insist on an
    // event.
    Waitable* object = FromHandle(hHandle);
    if (!object) {
        SetError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return WaitOn(lock, object, dwMilliseconds);
}

BOOL CloseHandle(HANDLE hObject) {
    CountSystemCall();
    auto lock = LockWaits();
    if (!FromHandle(hObject)) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    CloseWaitableHandle(hObject);
    return TRUE;
}

void Sleep(DWORD dwMilliseconds) {
    CountSystemCall();
    // Zero only yields the processor: it never enters WaitOn, so it does not depend on the layer's
    // clock.
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    auto lock = LockWaits();
    // With no object to wait for, nothing can signal this wait; the time-out is what ends it.
    WaitOn(lock, nullptr, dwMilliseconds);
}
