// Resources of a module: found in the table the module exports, handed out in place.
#include "platform/resource_table.h"

#include <string_view>

#include "platform/linux/counters.h"
#include "platform/text.h"

namespace {

// Atoms compare by value, texts without case, as the platform compares resource names.
bool SameResourceName(LPCWSTR a, LPCWSTR b) {
    // An atom has no characters to read, so a pair with at least one atom is settled by the
    // pointer values alone.
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
    return platform_text::SameText(a, b);
}

const layer::ResourceEntry* Entry(HRSRC resource) { return reinterpret_cast<const layer::ResourceEntry*>(resource); }

}  // namespace

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    platform_linux::CountSystemCall();
    if (!lpName || !lpType) {
        SetLastError(DWORD(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    // A null module stands for the running program itself, as on the platform.
    HMODULE module = hModule ? hModule : GetModuleHandleW(nullptr);
    auto* table = reinterpret_cast<const layer::ResourceTable*>(GetProcAddress(module, layer::ResourceTableExport));
    if (!table) {
        SetLastError(DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
        return nullptr;
    }
    // Remembers whether some entry had the wanted type, so that a miss can tell a known type
    // without that name from a type the table lacks.
    bool typeFound = false;
    for (DWORD i = 0; i < table->count; ++i) {
        const layer::ResourceEntry& entry = table->entries[i];
        if (!SameResourceName(entry.type, lpType)) continue;
        typeFound = true;
        // The handle is the address of the table's own entry: nothing is allocated, and it holds
        // only while the module stays loaded. The first match wins.
        if (SameResourceName(entry.name, lpName))
            return reinterpret_cast<HRSRC>(const_cast<layer::ResourceEntry*>(&entry));
    }
    SetLastError(DWORD(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND));
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
    platform_linux::CountSystemCall();
    if (!hResInfo) {
        SetLastError(DWORD(ERROR_INVALID_HANDLE));
        return nullptr;
    }
    // The data's address itself serves as the HGLOBAL, which is why LockResource can return its
    // argument unchanged.
    return const_cast<void*>(Entry(hResInfo)->data);
}

LPVOID LockResource(HGLOBAL hResData) {
    platform_linux::CountSystemCall();
    return hResData;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
    platform_linux::CountSystemCall();
    if (!hResInfo) {
        SetLastError(DWORD(ERROR_INVALID_HANDLE));
        return 0;
    }
    return Entry(hResInfo)->size;
}
