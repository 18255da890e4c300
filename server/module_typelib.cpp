#include "server/module_typelib.h"

#include "apo/module_path.h"
#include "platform/com_ref.h"
#include "platform/typelib.h"

namespace {

bool IsSeparator(WCHAR c) { return c == WSTR('\\') || c == WSTR('/'); }

// The path with its extension, the part from the last '.' after the last separator, replaced by
// ".tlb"; appended when there is none. False when it would not fit.
bool TlbPath(const WCHAR* path, WCHAR (&out)[MAX_PATH]) {
    size_t length = 0, dot = 0;
    bool hasDot = false;
    for (; path[length]; ++length) {
        if (path[length] == WSTR('.')) {
            dot = length;
            hasDot = true;
        } else if (IsSeparator(path[length])) {
            hasDot = false;
        }
    }
    size_t stem = hasDot ? dot : length;
    const WCHAR extension[] = WSTR(".tlb");
    if (stem + 4 >= MAX_PATH) return false;
    for (size_t i = 0; i < stem; ++i) out[i] = path[i];
    for (size_t i = 0; i < 5; ++i) out[stem + i] = extension[i];
    return true;
}

// The library from the module, else from the ".tlb" file; `loadedFrom` is the path that loaded.
HRESULT LoadModuleTypeLib(HMODULE hModule, WCHAR (&loadedFrom)[MAX_PATH], ITypeLib** library) {
    HRESULT hr = GetModulePath(hModule, loadedFrom);
    if (FAILED(hr)) return hr;
    hr = LoadTypeLib(loadedFrom, library);
    if (SUCCEEDED(hr)) return hr;
    WCHAR tlb[MAX_PATH];
    if (!TlbPath(loadedFrom, tlb)) return hr;
    hr = LoadTypeLib(tlb, library);
    if (SUCCEEDED(hr))
        for (size_t i = 0; i < MAX_PATH; ++i)
            if (!(loadedFrom[i] = tlb[i])) break;
    return hr;
}

}  // namespace

HRESULT RegisterModuleTypeLib(HMODULE hModule) {
    WCHAR path[MAX_PATH];
    ComRef<ITypeLib> library;
    HRESULT hr = LoadModuleTypeLib(hModule, path, library.Out());
    if (FAILED(hr)) return hr;
    // The help directory: the path up to and including its last '\', '/' or ':'.
    WCHAR helpDir[MAX_PATH];
    size_t end = 0;
    for (size_t i = 0; path[i]; ++i)
        if (IsSeparator(path[i]) || path[i] == WSTR(':')) end = i + 1;
    for (size_t i = 0; i < end; ++i) helpDir[i] = path[i];
    helpDir[end] = 0;
    return RegisterTypeLib(library.get(), path, helpDir);
}

HRESULT UnregisterModuleTypeLib(HMODULE hModule) {
    WCHAR path[MAX_PATH];
    ComRef<ITypeLib> library;
    HRESULT hr = LoadModuleTypeLib(hModule, path, library.Out());
    if (FAILED(hr)) return hr;
    TLIBATTR* attr = nullptr;
    hr = library->GetLibAttr(&attr);
    if (SUCCEEDED(hr)) {
        hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
        library->ReleaseTLibAttr(attr);
    }
    return hr;
}
