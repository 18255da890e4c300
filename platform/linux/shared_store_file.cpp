/*
 * Turns property values into the bytes of a store file and back. ToSharedValue flattens a
 * PROPVARIANT to key, type and plain bytes, and EncodeSharedValues writes a list of those behind a
 * magic and a count; DecodeSharedValues and ToPropVariant undo the two steps in reverse order.
 * Numbers are copied as they lie in memory, so writer and reader must share byte order and type
 * layout.
 */
#include "platform/linux/shared_store_file.h"

#include <cerrno>
#include <cstring>

namespace platform_linux {

namespace {

constexpr char kMagic[8] = {'V', 'D', 'S', 'T', 'O', 'R', 'E', '1'};
// 8 bytes of magic plus a 4-byte count make 12, so the header's minimum size cannot drift from the
// format.
static_assert(kEmptyStoreBytes == sizeof(kMagic) + sizeof(UINT32));

}  // namespace

// ReadSharedFile handles ENOENT and ELOOP itself before asking here, since an absent store is
// S_FALSE to it, not an error.
HRESULT FromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS:
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case ENOMEM:
        return E_OUTOFMEMORY;
    case ENOSPC:
    case EDQUOT:
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    default:
        return E_FAIL;
    }
}

namespace {

bool SafeNameChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'{' || c == u'}' ||
           c == u'.' || c == u'-' || c == u'_';
}

template <typename T>
void Put(std::vector<BYTE>& out, const T& value) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

// Needs at <= in.size(), or the unsigned subtraction wraps. On failure neither at nor value
// changes.
template <typename T>
bool Take(const std::vector<BYTE>& in, size_t& at, T& value) {
    if (in.size() - at < sizeof(T)) return false;
    std::memcpy(&value, in.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
}

}  // namespace

std::string SharedStoreFileName(LPCWSTR deviceId) {
    if (!deviceId || deviceId[0] == u'.' || deviceId[0] == 0) return "";
    std::string name;
    for (const WCHAR* p = deviceId; *p; ++p) {
        // The 201st character is refused, so with the suffix a name has at most 206 bytes, within
        // Linux's usual 255.
        if (!SafeNameChar(*p) || name.size() >= 200) return "";
        name.push_back(char(*p));
    }
    return name + ".store";
}

bool ToSharedValue(REFPROPERTYKEY key, REFPROPVARIANT value, SharedValue& out) {
    out.key = key;
    out.vt = value.vt;
    out.data.clear();
    switch (value.vt) {
    case VT_EMPTY:
        return true;
    case VT_I4:
    case VT_UI4:
        // VT_I4 shares these four union bytes, so -1 survives as FF FF FF FF.
        Put(out.data, value.ulVal);
        return true;
    case VT_LPWSTR:
        // A null string is stored like an empty one and comes back as a non-null empty string.
        for (const WCHAR* p = value.pwszVal; p && *p; ++p) Put(out.data, *p);
        return true;
    case VT_BLOB:
        if (value.blob.cbSize && !value.blob.pBlobData) return false;
        out.data.assign(value.blob.pBlobData, value.blob.pBlobData + value.blob.cbSize);
        return true;
    default:
        return false;
    }
}

HRESULT ToPropVariant(const SharedValue& value, PROPVARIANT& out) {
    // The type stays VT_EMPTY until the contents are complete, so a failure leaves the caller
    // nothing to free.
    std::memset(&out, 0, sizeof(out));
    switch (value.vt) {
    case VT_EMPTY:
        return S_OK;
    case VT_I4:
    case VT_UI4:
        if (value.data.size() != sizeof(ULONG)) return E_FAIL;
        std::memcpy(&out.ulVal, value.data.data(), sizeof(ULONG));
        break;
    case VT_LPWSTR: {
        if (value.data.size() % sizeof(WCHAR)) return E_FAIL;
        auto* text = static_cast<WCHAR*>(CoTaskMemAlloc(value.data.size() + sizeof(WCHAR)));
        if (!text) return E_OUTOFMEMORY;
        // An empty value's vector has no storage: memcpy from null is undefined even for 0 bytes.
        if (!value.data.empty()) std::memcpy(text, value.data.data(), value.data.size());
        text[value.data.size() / sizeof(WCHAR)] = 0;
        out.pwszVal = text;
        break;
    }
    case VT_BLOB: {
        // An empty blob still gets one byte, so a null result can only mean that memory ran out.
        auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(value.data.empty() ? 1 : value.data.size()));
        if (!bytes) return E_OUTOFMEMORY;
        if (!value.data.empty()) std::memcpy(bytes, value.data.data(), value.data.size());
        out.blob.cbSize = ULONG(value.data.size());
        out.blob.pBlobData = bytes;
        break;
    }
    default:
        return E_FAIL;
    }
    out.vt = value.vt;
    return S_OK;
}

std::vector<BYTE> EncodeSharedValues(const std::vector<SharedValue>& values) {
    size_t size = sizeof(kMagic) + sizeof(UINT32);
    // 28 bytes of header per value: one VT_UI4 makes a file of 12 + 28 + 4 = 44 bytes.
    for (const SharedValue& v : values) size += sizeof(v.key) + 2 * sizeof(WORD) + sizeof(UINT32) + v.data.size();
    std::vector<BYTE> out;
    out.reserve(size);
    for (char c : kMagic) out.push_back(BYTE(c));
    Put(out, UINT32(values.size()));
    for (const SharedValue& v : values) {
        Put(out, v.key);
        Put(out, v.vt);
        Put(out, WORD(0));
        Put(out, UINT32(v.data.size()));
        out.insert(out.end(), v.data.begin(), v.data.end());
    }
    return out;
}

// On false, values may hold the records read before the damage. Types are not checked here;
// ToPropVariant refuses unknown ones.
bool DecodeSharedValues(const std::vector<BYTE>& bytes, std::vector<SharedValue>& values) {
    values.clear();
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return false;
    size_t at = sizeof(kMagic);
    UINT32 count = 0;
    if (!Take(bytes, at, count)) return false;
    for (UINT32 i = 0; i < count; ++i) {
        SharedValue v;
        WORD reserved = 0;
        UINT32 size = 0;
        if (!Take(bytes, at, v.key) || !Take(bytes, at, v.vt) || !Take(bytes, at, reserved) || !Take(bytes, at, size))
            return false;
        // Comparing with the bytes left, rather than adding size to at, cannot overflow.
        if (bytes.size() - at < size) return false;
        v.data.assign(bytes.begin() + at, bytes.begin() + at + size);
        at += size;
        values.push_back(std::move(v));
    }
    // Bytes after the last record also make the file invalid.
    return at == bytes.size();
}

bool SameKey(REFPROPERTYKEY a, REFPROPERTYKEY b) { return a.fmtid == b.fmtid && a.pid == b.pid; }

}  // namespace platform_linux
