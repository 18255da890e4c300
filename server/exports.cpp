// The module's exported entry points. Nothing throws out of them.
#include "server/module_state.h"
#include "server/server_module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    // Setup happens only on process attach; the thread and detach notices are just acknowledged.
    if (dwReason != DLL_PROCESS_ATTACH) return TRUE;
    // Returning FALSE on attach makes the load of the module fail.
    if (ModuleInitFailed()) return FALSE;
    SetModuleInstance(hInstance);
    return TRUE;
}

// S_FALSE asks COM to keep the module loaded while locks remain.
STDAPI DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    ServerTables tables = ModuleTables();
    return GetClassObject(tables.classes, tables.classCount, rclsid, riid, ppv);
}

STDAPI DllRegisterServer() { return RegisterServer(ModuleTables()); }

STDAPI DllUnregisterServer() { return UnregisterServer(ModuleTables()); }
