// Per-thread values of the platform: thread ID, last error and locale.
#include <atomic>
#include <vector>

#include "platform/linux/counters.h"
#include "platform/linux/thread_state.h"
#include "platform/locale_controls.h"

namespace {

thread_local std::vector<LCID> localeCalls;

}  // namespace

namespace platform_linux {

ThreadState& ThisThread() {
    thread_local ThreadState state;
    if (state.id == 0) state.id = NewThreadId();
    return state;
}

DWORD NewThreadId() {
    // Multiples of four, as the platform's are.
    static std::atomic<DWORD> next{0x1000};
    return next.fetch_add(4, std::memory_order_relaxed);
}

}  // namespace platform_linux

using platform_linux::CountSystemCall;
using platform_linux::ThisThread;

DWORD GetCurrentThreadId() {
    CountSystemCall();
    return ThisThread().id;
}

DWORD GetLastError() {
    CountSystemCall();
    return ThisThread().lastError;
}

void SetLastError(DWORD dwErrCode) {
    CountSystemCall();
    ThisThread().lastError = dwErrCode;
}

LCID GetThreadLocale() {
    CountSystemCall();
    return ThisThread().locale;
}

// The default locales read back as the locale they stand for, as the platform's do; the calls are
// recorded as given, so that a test sees which locale was asked for.
BOOL SetThreadLocale(LCID locale) {
    CountSystemCall();
    constexpr LCID kSystemLocale = 0x0409;
    ThisThread().locale = locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_USER_DEFAULT ? kSystemLocale : locale;
    localeCalls.push_back(locale);
    return TRUE;
}

std::vector<LCID> layer::TakeThreadLocaleCalls() {
    std::vector<LCID> calls;
    calls.swap(localeCalls);
    return calls;
}
