#include "platform/linux/registry_com.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/module.h"
#include "platform/registry.h"

namespace {

typedef HRESULT(STDMETHODCALLTYPE* DllGetClassObjectProc)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDMETHODCALLTYPE* DllCanUnloadNowProc)();

struct LoadedServers {
    std::mutex lock;
    std::vector<HMODULE> modules;  // one load each, held for COM
};

LoadedServers& Servers() {
    static LoadedServers* servers = new LoadedServers;
    return *servers;
}

// The default value of CLSID\{clsid}\InprocServer32.
bool ServerPath(REFCLSID clsid, WCHAR (&path)[MAX_PATH]) {
    WCHAR key[80] = u"CLSID\\";
    StringFromGUID2(clsid, key + 6, 40);
    std::char_traits<WCHAR>::copy(key + 44, u"\\InprocServer32", 16);
    HKEY server = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &server) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof path - sizeof(WCHAR);
    LSTATUS status = RegQueryValueExW(server, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(server);
    if (status != ERROR_SUCCESS || type != REG_SZ) return false;
    path[size / sizeof(WCHAR)] = 0;
    return path[0] != 0;
}

// Keeps one load of the module for COM; a further load is given back.
void Keep(HMODULE module) {
    std::lock_guard guard(Servers().lock);
    auto& modules = Servers().modules;
    if (std::find(modules.begin(), modules.end(), module) == modules.end())
        modules.push_back(module);
    else
        FreeLibrary(module);
}

}  // namespace

namespace platform_linux {

HRESULT RegisteredClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    WCHAR path[MAX_PATH];
    if (!ServerPath(clsid, path)) return REGDB_E_CLASSNOTREG;
    HMODULE module = LoadLibraryW(path);
    if (!module) return HRESULT_FROM_WIN32(GetLastError() ? long(GetLastError()) : ERROR_MOD_NOT_FOUND);
    auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
    if (!getClassObject) {
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    Keep(module);
    return getClassObject(clsid, riid, ppv);
}

void FreeUnusedRegisteredModules() {
    std::vector<HMODULE> unused;
    {
        std::lock_guard guard(Servers().lock);
        auto& modules = Servers().modules;
        for (auto module = modules.begin(); module != modules.end();) {
            auto canUnloadNow = reinterpret_cast<DllCanUnloadNowProc>(
                reinterpret_cast<void (*)()>(GetProcAddress(*module, "DllCanUnloadNow")));
            if (canUnloadNow && canUnloadNow() == S_OK) {
                unused.push_back(*module);
                module = modules.erase(module);
            } else {
                ++module;
            }
        }
    }
    for (HMODULE module : unused) FreeLibrary(module);
}

void ResetRegisteredModules() {
    std::vector<HMODULE> all;
    {
        std::lock_guard guard(Servers().lock);
        all.swap(Servers().modules);
    }
    for (HMODULE module : all) FreeLibrary(module);
}

}  // namespace platform_linux
