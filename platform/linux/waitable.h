// Waitable objects (events and threads), their handles, and waits on the layer's clock.
// One lock guards all of it, so that a signal, a clock step and the count of timed waiters
// always agree.
#pragma once

#include <list>
#include <mutex>

#include "platform/sync.h"

namespace platform_linux {

struct Waiter;

struct Waitable {
    enum class Kind { Event, Thread };
    Waitable(Kind objectKind, bool isManualReset) : kind(objectKind), manualReset(isManualReset) {}

    const Kind kind;
    const bool manualReset;  // threads stay signalled once ended
    bool signalled = false;
    DWORD exitCode = 0;
    int references = 1;  // the handle, plus a running thread, plus each wait in progress
    std::list<Waiter*> waiters;
};

std::unique_lock<std::mutex> LockWaits();

// The handle of a new object; the object is counted once for it. Under LockWaits.
HANDLE OpenHandle(Waitable* object);
// The object of an open handle, or null. Under LockWaits.
Waitable* FromHandle(HANDLE handle);
// Closes the handle: it no longer names its object. Under LockWaits.
void CloseWaitableHandle(HANDLE handle);
// Gives back one reference; the last one deletes the object. Under LockWaits.
void ReleaseWaitable(Waitable* object);

// Wakes what the object's signal releases: every waiter of a manual-reset event or an ended
// thread, or one waiter of an auto-reset event (which then stays unsignalled). Under LockWaits.
void Signal(Waitable& object);

// Waits for the object, or only for the time-out when it is null. Returns WAIT_OBJECT_0 or
// WAIT_TIMEOUT. Under LockWaits, which it releases while blocked.
DWORD WaitOn(std::unique_lock<std::mutex>& lock, Waitable* object, DWORD milliseconds);

// The clock state goes back to the real clock.
void ResetClock();

}  // namespace platform_linux
