#include "tests/windows/com/module_watch.h"

#include "tests/windows/com/effect_ids.h"

bool ModuleLoaded() { return GetModuleHandleW(kModuleName) != nullptr; }

HRESULT AskDllCanUnloadNow() {
    HMODULE module = GetModuleHandleW(kModuleName);
    if (!module) return E_UNEXPECTED;
    auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    return canUnload ? canUnload() : E_UNEXPECTED;
}

bool FreeModuleWithin5s() {
    // An analysis thread that still runs holds the module; it lets go when it ends.
    for (int attempt = 0; attempt < 250 && ModuleLoaded(); ++attempt) {
        CoFreeUnusedLibrariesEx(0, 0);
        if (ModuleLoaded()) Sleep(20);
    }
    return !ModuleLoaded();
}
