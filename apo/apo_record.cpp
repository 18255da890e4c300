/*
 * Turns an APO_REG_PROPERTIES structure into registry values under a key named by the class ID,
 * and deletes that key again. Registration opens the parent key, clears the old class key, creates
 * a new one and passes it to WriteValues, which sends each property through a small typed setter.
 * Errors travel as HRESULTs converted from the registry's status codes. The key handles are local
 * to each operation and are closed on every path once opened.
 */
#include "apo/apo_record.h"

#include "platform/registry.h"

namespace {

const WCHAR ParentKeyPath[] = WSTR("AudioEngine\\AudioProcessingObjects");
constexpr int FormatBufferLength = 512;
constexpr DWORD MaxTextBytes = 512;

// The byte count of a text field with its terminator, measured within the field; 0 when the
// field holds no terminator.
template <size_t N>
DWORD TextFieldBytes(const WCHAR (&field)[N]) {
    // The count includes the terminator: "abc" gives 8 bytes. A terminator in the last place of a
    // 256-character field gives 512, which is exactly MaxTextBytes.
    for (size_t i = 0; i < N; ++i)
        if (field[i] == 0) return DWORD(2 * i + 2);
    return 0;
}

// prefix followed by the decimal digits of index.
void FormatIndexedName(WCHAR (&out)[FormatBufferLength], const WCHAR* prefix, UINT32 index) {
    // Nothing is checked against the buffer size: the prefix must leave room for ten digits, the
    // most a UINT32 needs, and the terminator.
    int length = 0;
    while (prefix[length]) {
        out[length] = prefix[length];
        ++length;
    }
    WCHAR digits[10];
    int count = 0;
    // Digits come out lowest first and are copied back in reverse: 12 is collected as '2', '1'.
    // Testing at the end of the loop makes index 0 yield "0" rather than an empty number.
    do {
        digits[count++] = WCHAR(WSTR('0') + index % 10);
        index /= 10;
    } while (index);
    while (count) out[length++] = digits[--count];
    out[length] = 0;
}

// bytes must count the terminator, as REG_SZ data is expected to include it.
HRESULT SetText(HKEY key, const WCHAR* name, const WCHAR* text, DWORD bytes) {
    return HRESULT_FROM_WIN32(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes));
}

HRESULT SetTextField(HKEY key, const WCHAR* name, const WCHAR (&field)[256]) {
    DWORD bytes = TextFieldBytes(field);
    // A field without a terminator is refused, since writing it would store text with no end.
    if (bytes == 0 || bytes > MaxTextBytes) return E_INVALIDARG;
    return SetText(key, name, field, bytes);
}

HRESULT SetNumber(HKEY key, const WCHAR* name, UINT32 value) {
    DWORD data = value;
    return HRESULT_FROM_WIN32(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), 4));
}

// hr carries the first failure through the whole sequence: every later write tests it and is
// skipped, so the caller sees the original error.
HRESULT WriteValues(HKEY key, const APO_REG_PROPERTIES& props) {
    HRESULT hr = SetTextField(key, WSTR("FriendlyName"), props.szFriendlyName);
    if (SUCCEEDED(hr)) hr = SetTextField(key, WSTR("Copyright"), props.szCopyrightInfo);
    const struct {
        const WCHAR* name;
        UINT32 value;
    } numbers[] = {
        {WSTR("MajorVersion"), props.u32MajorVersion},
        {WSTR("MinorVersion"), props.u32MinorVersion},
        {WSTR("Flags"), UINT32(props.Flags)},
        {WSTR("MinInputConnections"), props.u32MinInputConnections},
        {WSTR("MaxInputConnections"), props.u32MaxInputConnections},
        {WSTR("MinOutputConnections"), props.u32MinOutputConnections},
        {WSTR("MaxOutputConnections"), props.u32MaxOutputConnections},
        {WSTR("MaxInstances"), props.u32MaxInstances},
        {WSTR("NumAPOInterfaces"), props.u32NumAPOInterfaces},
    };
    for (const auto& number : numbers)
        if (SUCCEEDED(hr)) hr = SetNumber(key, number.name, number.value);
    // The list is as long as the count says: records with more interfaces are allocated longer.
    const IID* interfaces = props.iidAPOInterfaceList;
    for (UINT32 i = 0; SUCCEEDED(hr) && i < props.u32NumAPOInterfaces; ++i) {
        WCHAR name[FormatBufferLength];
        WCHAR iid[FormatBufferLength];
        FormatIndexedName(name, WSTR("APOInterface"), i);
        // StringFromGUID2 returns the length in characters with the terminator, or 0 on failure. A
        // GUID in braces takes 39, so 78 bytes are written.
        int length = StringFromGUID2(interfaces[i], iid, FormatBufferLength);
        hr = length > 0 ? SetText(key, name, iid, DWORD(2 * length)) : E_FAIL;
    }
    return hr;
}

}  // namespace

// The result of deleting the old key is ignored, because on a first registration there is none to
// delete.
HRESULT RegisterApoRecord(const APO_REG_PROPERTIES* pProperties) {
    if (!pProperties) return E_POINTER;
    HKEY parent = nullptr;
    // Creating opens the key when it already exists, so the first class registered on a machine
    // also sets up the parent path.
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, ParentKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                     nullptr, &parent, nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);

    WCHAR clsid[FormatBufferLength];
    if (StringFromGUID2(pProperties->clsid, clsid, FormatBufferLength) == 0) {
        RegCloseKey(parent);
        return E_FAIL;
    }
    // A record left by an earlier registration goes, with values the new one would not overwrite.
    RegDeleteKeyW(parent, clsid);

    HKEY key = nullptr;
    status = RegCreateKeyExW(parent, clsid, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        RegCloseKey(parent);
        return HRESULT_FROM_WIN32(status);
    }
    // The result is kept while both keys are closed, so a failed write leaks no handle.
    HRESULT hr = WriteValues(key, *pProperties);
    RegCloseKey(key);
    RegCloseKey(parent);
    return hr;
}

HRESULT UnregisterApoRecord(REFCLSID clsid) {
    HKEY parent = nullptr;
    // Opens rather than creates, so removing a record does not leave a new parent key behind when
    // none existed.
    LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, ParentKeyPath, 0, KEY_WRITE, &parent);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    WCHAR name[FormatBufferLength];
    // Stays the result when the class ID cannot be turned into text; nothing is deleted then.
    HRESULT hr = E_FAIL;
    if (StringFromGUID2(clsid, name, FormatBufferLength) > 0) hr = HRESULT_FROM_WIN32(RegDeleteKeyW(parent, name));
    RegCloseKey(parent);
    return hr;
}
