// The COM runtime's per-thread setup and the unloading of unused servers.
#include "platform/com.h"
#include "platform/linux/counters.h"
#include "platform/linux/registry_com.h"
#include "platform/sync.h"

using platform_linux::CountSystemCall;

// Every thread of the layer can use COM at once: there are no apartments to enter or leave.
HRESULT CoInitializeEx(LPVOID, DWORD) {
    CountSystemCall();
    return S_OK;
}

void CoUninitialize() { CountSystemCall(); }

// Servers loaded through the registry go when they answer DllCanUnloadNow with S_OK.
// The platform's default delay before a free-threaded module is unloaded: ten minutes.
constexpr DWORD kDefaultUnloadDelayMs = 10 * 60 * 1000;

void CoFreeUnusedLibraries() {
    CountSystemCall();
    platform_linux::FreeUnusedRegisteredModules(kDefaultUnloadDelayMs);
}

void CoFreeUnusedLibrariesEx(DWORD dwUnloadDelay, DWORD) {
    CountSystemCall();
    platform_linux::FreeUnusedRegisteredModules(dwUnloadDelay == INFINITE ? kDefaultUnloadDelayMs : dwUnloadDelay);
}
