#include "server/module_scripts.h"

#include <vector>

#include "apo/module_path.h"
#include "platform/module_ids.h"
#include "server/registrar.h"

namespace {

// Inside a quoted script word two quotes read as one, so the registry gets the path as it is.
WideString DoubleQuotes(const WCHAR* text) {
    WideString out;
    for (; *text; ++text) {
        out += *text;
        if (*text == WSTR('\'')) out += WSTR('\'');
    }
    return out;
}

// The resource's 8-bit text, widened with the thread's ANSI code page.
HRESULT ReadScript(const WCHAR* modulePath, UINT id, WideString& script) {
    HMODULE file = LoadLibraryExW(modulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!file) return LastErrorResult();
    HRESULT hr = S_OK;
    HRSRC resource = FindResourceW(file, MAKEINTRESOURCEW(id), WSTR("REGISTRY"));
    HGLOBAL loaded = resource ? LoadResource(file, resource) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    int size = bytes ? int(SizeofResource(file, resource)) : 0;
    if (!bytes) {
        hr = LastErrorResult();
    } else if (size > 0) {
        int length = MultiByteToWideChar(CP_ACP, 0, bytes, size, nullptr, 0);
        script.resize(size_t(length));
        if (length == 0 || MultiByteToWideChar(CP_ACP, 0, bytes, size, script.data(), length) != length)
            hr = LastErrorResult();
    }
    FreeLibrary(file);
    return hr;
}

}  // namespace

HRESULT RunModuleScript(HMODULE hModule, UINT id, bool bRegister) {
    try {
        WCHAR path[MAX_PATH];
        HRESULT hr = GetModulePath(hModule, path);
        if (FAILED(hr)) return hr;
        WideString moduleRaw = DoubleQuotes(path);
        // Only the process's executable is quoted, so that its path can carry arguments.
        WideString module = hModule == GetModuleHandleW(nullptr) ? WSTR("\"") + moduleRaw + WSTR("\"") : moduleRaw;
        const RegistrarReplacement replacements[] = {
            {WSTR("APPID"), kAppIdText},
            {WSTR("Module"), module.c_str()},
            {WSTR("Module_Raw"), moduleRaw.c_str()},
        };
        WideString script;
        hr = ReadScript(path, id, script);
        if (FAILED(hr)) return hr;
        return RunRegistrarScript(script.data(), script.size(), replacements, 3, bRegister);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
