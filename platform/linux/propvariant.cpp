/*
 * Makes and releases deep copies of property values whose text and blob data live in task memory.
 * CopyToTaskMemory builds its result in a local value and hands it over at the end, while
 * PropVariantClear frees what such a copy owns and zeroes it. Both must accept the same set of
 * types.
 */
#include "platform/linux/propvariant.h"

#include <cstring>
#include <string>

#include "platform/linux/counters.h"
#include "platform/linux/task_memory.h"

namespace platform_linux {

namespace {

void ZeroVariant(PROPVARIANT* value) { std::memset(value, 0, sizeof(*value)); }

}  // namespace

bool IsStorableType(VARTYPE vt) {
    return vt == VT_EMPTY || vt == VT_I4 || vt == VT_UI4 || vt == VT_LPWSTR || vt == VT_BLOB;
}

HRESULT CopyToTaskMemory(const PROPVARIANT& source, PROPVARIANT* copy) {
    ZeroVariant(copy);
    if (!IsStorableType(source.vt)) return kBadVarType;
    // This struct copy still holds the source's pointers, so it stays local until they are
    // replaced; an early return then leaves the caller a zeroed value, not a borrowed pointer.
    PROPVARIANT result = source;
    if (source.vt == VT_LPWSTR && source.pwszVal) {
        size_t length = std::char_traits<WCHAR>::length(source.pwszVal);
        result.pwszVal = static_cast<LPWSTR>(TaskAlloc((length + 1) * sizeof(WCHAR)));
        if (!result.pwszVal) return E_OUTOFMEMORY;
        std::memcpy(result.pwszVal, source.pwszVal, (length + 1) * sizeof(WCHAR));
    } else if (source.vt == VT_BLOB && source.blob.cbSize > 0) {
        result.blob.pBlobData = static_cast<BYTE*>(TaskAlloc(source.blob.cbSize));
        if (!result.blob.pBlobData) return E_OUTOFMEMORY;
        std::memcpy(result.blob.pBlobData, source.blob.pBlobData, source.blob.cbSize);
    } else if (source.vt == VT_BLOB) {
        // With a size of 0 the source pointer may still be set; handing it over would make
        // PropVariantClear free memory the copy does not own.
        result.blob.pBlobData = nullptr;
    }
    *copy = result;
    return S_OK;
}

}  // namespace platform_linux

// A type the layer does not know is left as it is, with DISP_E_BADVARTYPE, as the platform does.
HRESULT PropVariantClear(PROPVARIANT* pvar) {
    platform_linux::CountSystemCall();
    if (!pvar) return S_OK;
    switch (pvar->vt) {
    case VT_LPWSTR:
        platform_linux::TaskFree(pvar->pwszVal);
        break;
    case VT_BLOB:
        platform_linux::TaskFree(pvar->blob.pBlobData);
        break;
    case VT_EMPTY:
    case VT_I4:
    case VT_UI4:
        break;
    default:
        return platform_linux::kBadVarType;
    }
    // Zeroing also sets the type to VT_EMPTY, so a second clear frees nothing.
    platform_linux::ZeroVariant(pvar);
    return S_OK;
}
