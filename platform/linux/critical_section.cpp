// Critical sections: recursive, as the platform's are.
#include <atomic>
#include <mutex>

#include "platform/linux/counters.h"
#include "platform/linux/reset_parts.h"
#include "platform/linux/thread_state.h"
#include "platform/lock_controls.h"
#include "platform/sync.h"

using platform_linux::CountLock;
using platform_linux::CountSystemCall;

namespace {

std::atomic<unsigned> gInitFailuresLeft{0};

// Claims one injected failure. A failed exchange reloads `left`, so the loop ends with a claim or
// at 0, and `left` keeps the value from before the decrement: with 1 left, one of two racing
// threads gets true and the other false.
bool TakeInitFailure() {
    unsigned left = gInitFailuresLeft.load();
    while (left > 0 && !gInitFailuresLeft.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

// Valid only between a successful initialization and DeleteCriticalSection, since `impl` holds no
// mutex outside that span.
std::recursive_mutex& Impl(LPCRITICAL_SECTION cs) { return *static_cast<std::recursive_mutex*>(cs->impl); }

}  // namespace

void platform_linux::ResetLockFailures() { gInitFailuresLeft = 0; }

void layer::FailNextLockInitializations(unsigned count) { gInitFailuresLeft = count; }

// Takes no injected failure; those are spent by InitializeCriticalSectionAndSpinCount alone.
void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    CountSystemCall();
    cs->impl = new std::recursive_mutex;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
    CountSystemCall();
    if (TakeInitFailure()) {
        cs->impl = nullptr;
        platform_linux::SetError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    cs->impl = new std::recursive_mutex;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    CountSystemCall();
    // Counted before the lock is taken, so a recursive entry counts as well as one that has to
    // wait.
    CountLock();
    Impl(cs).lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    CountSystemCall();
    Impl(cs).unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    CountSystemCall();
    delete &Impl(cs);
    cs->impl = nullptr;
}
