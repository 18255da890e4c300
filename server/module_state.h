// The module's own state: its handle, the lock count that decides whether it may be unloaded,
// the class-table lock and the flag that tells DllMain to refuse the load.
#pragma once

#include "platform/module.h"
#include "platform/sync.h"

void SetModuleInstance(HINSTANCE hInstance);
HINSTANCE ModuleInstance();

// Set when a module-level lock could not be initialised.
bool ModuleInitFailed();

void LockModule();
void UnlockModule();
LONG ModuleLockCount();

// Serialises the first creation of a cached class object.
CRITICAL_SECTION& ClassTableLock();

// The module lock as the instance wrappers take it.
struct ServerModuleLock {
    static void Lock() { LockModule(); }
    static void Unlock() { UnlockModule(); }
};
