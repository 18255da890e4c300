// Holds a critical section from its construction to the end of its scope, on every way out. The
// one way product code enters and leaves a critical section.
#pragma once

#include "platform/sync.h"

class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CRITICAL_SECTION& cs) : cs(cs) { EnterCriticalSection(&cs); }
    ~CriticalSectionGuard() { LeaveCriticalSection(&cs); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CRITICAL_SECTION& cs;
};
