/*
 * Keeps one static object with the module handle, lock count and class-table lock, reached through
 * free functions. The count changes only by interlocked operations, so it needs no lock.
 */
#include "server/module_state.h"

namespace {

// Built by static initialisation before DllMain hears of the load.
struct ModuleState {
    HINSTANCE hInstance = nullptr;
    CRITICAL_SECTION csClassTable;
    bool bInitFailed;
    LONG volatile lLockCount = 0;

    ModuleState() : bInitFailed(!InitializeCriticalSectionAndSpinCount(&csClassTable, 0)) {}
    ~ModuleState() {
        if (!bInitFailed) DeleteCriticalSection(&csClassTable);
    }
};

ModuleState state;

}  // namespace

void SetModuleInstance(HINSTANCE hInstance) { state.hInstance = hInstance; }
HINSTANCE ModuleInstance() { return state.hInstance; }
bool ModuleInitFailed() { return state.bInitFailed; }

void LockModule() { InterlockedIncrement(&state.lLockCount); }
void UnlockModule() { InterlockedDecrement(&state.lLockCount); }
// Exchanging 0 for 0 changes nothing and yields the count as an atomic read.
LONG ModuleLockCount() { return InterlockedCompareExchange(&state.lLockCount, 0, 0); }

CRITICAL_SECTION& ClassTableLock() { return state.csClassTable; }
