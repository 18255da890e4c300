/*
 * Finds a COM class through its registry entry, loads the module named there and asks it for the
 * class object. Loaded modules sit in one list under one lock, with a single load of each held for
 * COM. RegisteredClassObject adds to the list, FreeUnusedRegisteredModules drops modules that
 * agree to unload, and ResetRegisteredModules empties it. The last two take entries out under the
 * lock and free them after it is released, so a module's shutdown code does not run inside it.
 */
#include "platform/linux/registry_com.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/controls.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

typedef HRESULT(STDMETHODCALLTYPE* DllGetClassObjectProc)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDMETHODCALLTYPE* DllCanUnloadNowProc)();

struct LoadedServer {
    HMODULE module;      // one load, held for COM
    bool delayedUnload;  // free-threaded ("Both", "Free", "Neutral"): unloaded only after a delay
    bool unloadable;     // answered DllCanUnloadNow with S_OK, since `unloadableSince`
    ULONGLONG unloadableSince;
};

struct LoadedServers {
    std::mutex lock;
    std::vector<LoadedServer> modules;
};

LoadedServers& Servers() {
    // Allocated and not destroyed, so the lock and list remain usable while other static objects
    // are being destroyed at exit.
    static LoadedServers* servers = new LoadedServers;
    return *servers;
}

// A text value of an open key, or an empty text.
void QueryText(HKEY key, LPCWSTR name, WCHAR (&text)[MAX_PATH]) {
    // One unit is held back for the terminator, because a stored text may lack its own: with
    // MAX_PATH 260 at most 518 bytes are read, and index 259 is still free.
    DWORD type = 0, size = sizeof text - sizeof(WCHAR);
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    text[status == ERROR_SUCCESS && type == REG_SZ ? size / sizeof(WCHAR) : 0] = 0;
}

// The default value and the ThreadingModel of CLSID\{clsid}\InprocServer32.
bool ServerEntry(REFCLSID clsid, WCHAR (&path)[MAX_PATH], WCHAR (&threadingModel)[MAX_PATH]) {
    WCHAR key[80] = u"CLSID\\";
    StringFromGUID2(clsid, key + 6, 40);
    // The prefix takes 6 units and the braced GUID 38, so the suffix starts at 44, over the GUID's
    // terminator; its 16 units include a new one.
    std::char_traits<WCHAR>::copy(key + 44, u"\\InprocServer32", 16);
    HKEY server = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &server) != ERROR_SUCCESS) return false;
    QueryText(server, nullptr, path);
    QueryText(server, u"ThreadingModel", threadingModel);
    RegCloseKey(server);
    return path[0] != 0;
}

// Keeps one load of the module for COM; a further load is given back.
void Keep(HMODULE module, LPCWSTR threadingModel) {
    std::lock_guard guard(Servers().lock);
    auto& modules = Servers().modules;
    auto held = std::find_if(modules.begin(), modules.end(),
                             [module](const LoadedServer& server) { return server.module == module; });
    if (held != modules.end()) {
        // The list still holds its own load, so this release cannot be the one that unloads the
        // module.
        FreeLibrary(module);
        return;
    }
    // Registry texts are written in any case; COM reads the threading model without it.
    using platform_text::SameText;
    bool delayed = SameText(threadingModel, u"Both") || SameText(threadingModel, u"Free") ||
                   SameText(threadingModel, u"Neutral");
    modules.push_back({module, delayed, false, 0});
}

}  // namespace

namespace platform_linux {

HRESULT RegisteredClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    WCHAR path[MAX_PATH];
    WCHAR threadingModel[MAX_PATH];
    if (!ServerEntry(clsid, path, threadingModel)) return REGDB_E_CLASSNOTREG;
    HMODULE module = LoadLibraryW(path);
    // A last error of 0 would turn into S_OK, so a failed load falls back to ERROR_MOD_NOT_FOUND.
    if (!module) return HRESULT_FROM_WIN32(GetLastError() ? long(GetLastError()) : ERROR_MOD_NOT_FOUND);
    auto getClassObject = ExportAs<DllGetClassObjectProc>(GetProcAddress(module, "DllGetClassObject"));
    if (!getClassObject) {
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    Keep(module, threadingModel);
    return getClassObject(clsid, riid, ppv);
}

void FreeUnusedRegisteredModules(DWORD unloadDelayMs) {
    std::vector<HMODULE> unused;
    ULONGLONG now = layer::ClockNowMs();
    {
        std::lock_guard guard(Servers().lock);
        auto& modules = Servers().modules;
        for (auto server = modules.begin(); server != modules.end();) {
            auto canUnloadNow = ExportAs<DllCanUnloadNowProc>(GetProcAddress(server->module, "DllCanUnloadNow"));
            bool canUnload = canUnloadNow && canUnloadNow() == S_OK;
            // The time is set just when the answer changes to S_OK; any other answer in between
            // restarts the wait. With a delay of 600, a first S_OK at 1000 keeps a delayed module
            // at 1500 and frees it at 1600.
            if (canUnload && !server->unloadable) server->unloadableSince = now;
            server->unloadable = canUnload;
            if (canUnload && (!server->delayedUnload || now - server->unloadableSince >= unloadDelayMs)) {
                unused.push_back(server->module);
                server = modules.erase(server);
            } else {
                ++server;
            }
        }
    }
    for (HMODULE module : unused) FreeLibrary(module);
}

void ResetRegisteredModules() {
    std::vector<LoadedServer> all;
    {
        std::lock_guard guard(Servers().lock);
        all.swap(Servers().modules);
    }
    for (const LoadedServer& server : all) FreeLibrary(server.module);
}

}  // namespace platform_linux
