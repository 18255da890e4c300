// Critical sections: recursive, as the platform's are.
#include <mutex>

#include "platform/linux/counters.h"
#include "platform/sync.h"

using platform_linux::CountLock;
using platform_linux::CountSystemCall;

namespace {

std::recursive_mutex& Impl(LPCRITICAL_SECTION cs) { return *static_cast<std::recursive_mutex*>(cs->impl); }

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    CountSystemCall();
    cs->impl = new std::recursive_mutex;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
    CountSystemCall();
    cs->impl = new std::recursive_mutex;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    CountSystemCall();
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
