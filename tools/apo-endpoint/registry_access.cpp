/*
 * Reads, writes, lists and deletes keys and values below HKEY_LOCAL_MACHINE, and turns text and
 * text lists into value bytes and back. Open and Create hand out a RegistryKey that owns its
 * handle until the destructor closes it; its members work on that handle and use the stored path
 * only to word errors. A missing key or value is an ordinary outcome when opening, reading or
 * deleting, while other failed calls become a ToolError built by RegistryFailure. The two delete
 * functions take paths instead and open the keys they inspect themselves.
 */
#include "tools/apo-endpoint/registry_access.h"

#include <cstring>
#include <functional>

#include "tools/common/tool_error.h"

namespace {

// Both builds name the same flag; the stand-in has one view.
constexpr REGSAM kView = KEY_WOW64_64KEY;

// Returns the error for the caller to throw. `what` is the middle of the sentence: "read X of"
// becomes "cannot read X of HKLM\PATH: error 6".
ToolError RegistryFailure(const std::string& what, const WideString& path, LSTATUS status) {
    if (status == ERROR_ACCESS_DENIED)
        return ToolError("access to " + KeyText(path) + " is denied: run apo-endpoint elevated (as administrator), " +
                         "or give --take-ownership where the key grants administrators only read access");
    return ToolError("cannot " + what + " " + KeyText(path) + ": error " + std::to_string(status));
}

// "A\B\C" gives "A\B", and a path without a backslash gives an empty one, which is what ends the
// climb in DeleteEmptyKeys.
WideString ParentPath(const WideString& path) {
    size_t slash = path.find_last_of(WSTR('\\'));
    return slash == WideString::npos ? WideString() : path.substr(0, slash);
}

}  // namespace

RegistryValue TextValue(const WideString& text) {
    // The size is in bytes and counts the terminating null, which REG_SZ data should include: "ab"
    // takes 3 characters, so 6 bytes.
    RegistryValue value{REG_SZ, std::vector<BYTE>((text.size() + 1) * sizeof(WCHAR))};
    std::memcpy(value.bytes.data(), text.c_str(), value.bytes.size());
    return value;
}

RegistryValue TextListValue(const std::vector<WideString>& items) {
    WideString text;
    // Each item ends in a null and one more null ends the list: "a" and "bc" become a, 0, b, c, 0,
    // 0. An item must not be empty, since its lone null would read back as the end of the list.
    for (const WideString& item : items) text += item + WCHAR(0);
    text += WCHAR(0);
    RegistryValue value{REG_MULTI_SZ, std::vector<BYTE>(text.size() * sizeof(WCHAR))};
    std::memcpy(value.bytes.data(), text.data(), value.bytes.size());
    return value;
}

namespace {

// The registry does not promise whole characters, so an odd last byte is dropped: 5 bytes give 2
// characters.
WideString Characters(const RegistryValue& value) {
    WideString text(value.bytes.size() / sizeof(WCHAR), WCHAR(0));
    std::memcpy(text.data(), value.bytes.data(), text.size() * sizeof(WCHAR));
    return text;
}

}  // namespace

std::optional<WideString> ValueText(const RegistryValue& value) {
    if (value.type != REG_SZ) return std::nullopt;
    WideString text = Characters(value);
    // Stored text may lack its terminator; find then gives npos and substr keeps the whole text.
    return text.substr(0, text.find(WCHAR(0)));
}

std::optional<std::vector<WideString>> ValueTextList(const RegistryValue& value) {
    if (value.type != REG_MULTI_SZ) return std::nullopt;
    WideString text = Characters(value);
    std::vector<WideString> items;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(WCHAR(0), start);
        // A list without its closing nulls is accepted: the last item runs to the end of the data,
        // and `start` then lies past it, which ends the loop.
        if (end == WideString::npos) end = text.size();
        // An empty item is the list's closing null. For a, 0, b, c, 0, 0 the items start at 0 and
        // 2, and the loop stops at 5.
        if (end == start) break;
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string KeyText(const WideString& path) { return "HKLM\\" + NarrowText(path); }

WideString SubkeyPath(const WideString& path, const WideString& subkey) { return path + WSTR("\\") + subkey; }

std::optional<RegistryKey> RegistryKey::Open(const WideString& path, bool write) {
    HKEY key = nullptr;
    // Write and Delete need a key opened with `write`; KEY_SET_VALUE covers both, and reading
    // works either way.
    REGSAM access = KEY_READ | kView | (write ? KEY_SET_VALUE : 0);
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key);
    // Only absence gives an empty result. Denied access throws, so a caller cannot take a locked
    // key for a missing one.
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) throw RegistryFailure("open", path, status);
    return RegistryKey(key, path);
}

RegistryKey RegistryKey::Create(const WideString& path, bool* created) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_READ | KEY_WRITE | kView, nullptr, &key, &disposition);
    if (status != ERROR_SUCCESS) throw RegistryFailure("create", path, status);
    // The call succeeds for an existing key too, and only the disposition tells the two cases
    // apart.
    if (created) *created = disposition == REG_CREATED_NEW_KEY;
    return RegistryKey(key, path);
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept : key_(other.key_), path_(std::move(other.path_)) {
    // The moved-from object must forget the handle, or both destructors would close it.
    other.key_ = nullptr;
}

RegistryKey::~RegistryKey() {
    if (key_) RegCloseKey(key_);
}

std::optional<RegistryValue> RegistryKey::Read(const WideString& name) const {
    // The first query asks for the size and the second fetches the data. Another process can
    // change the value in between, so growth starts the pair over with a fresh size.
    for (;;) {
        DWORD type = 0, size = 0;
        LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (status != ERROR_SUCCESS) throw RegistryFailure("read " + NarrowText(name) + " of", path_, status);
        RegistryValue value{type, std::vector<BYTE>(size)};
        status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, value.bytes.data(), &size);
        if (status == ERROR_MORE_DATA) continue;  // it grew between the two reads
        if (status != ERROR_SUCCESS) throw RegistryFailure("read " + NarrowText(name) + " of", path_, status);
        // Type and size are taken from the second query, as the value may have been replaced or
        // have shrunk: with 20 bytes measured and 8 returned, the buffer is cut to 8.
        value.type = type;
        value.bytes.resize(size);
        return value;
    }
}

void RegistryKey::Write(const WideString& name, const RegistryValue& value) const {
    LSTATUS status = RegSetValueExW(key_, name.c_str(), 0, value.type, value.bytes.data(), DWORD(value.bytes.size()));
    if (status != ERROR_SUCCESS) throw RegistryFailure("write " + NarrowText(name) + " in", path_, status);
}

void RegistryKey::Delete(const WideString& name) const {
    LSTATUS status = RegDeleteValueW(key_, name.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        throw RegistryFailure("delete " + NarrowText(name) + " of", path_, status);
}

std::vector<WideString> RegistryKey::ValueNames() const {
    return Names("list the values of", [&](DWORD i, LPWSTR name, LPDWORD length) {
        return RegEnumValueW(key_, i, name, length, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<WideString> RegistryKey::SubkeyNames() const {
    return Names("list the subkeys of", [&](DWORD i, LPWSTR name, LPDWORD length) {
        return RegEnumKeyExW(key_, i, name, length, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<WideString> RegistryKey::Names(const char* what,
                                           const std::function<LSTATUS(DWORD, LPWSTR, LPDWORD)>& enumerate) const {
    std::vector<WideString> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[16384];  // the longest value name, and past the longest key name
        // Set anew on each pass: the call takes the buffer's capacity here and overwrites it with
        // the name's length, without the terminator.
        DWORD length = DWORD(std::size(name));
        LSTATUS status = enumerate(i, name, &length);
        if (status == ERROR_NO_MORE_ITEMS) return names;
        if (status != ERROR_SUCCESS) throw RegistryFailure(what, path_, status);
        names.emplace_back(name, length);
    }
}

void DeleteKeyTree(const WideString& path) {
    std::optional<RegistryKey> key = RegistryKey::Open(path);
    if (!key) return;
    // Windows refuses to delete a key that has subkeys, so the children go first. Their names are
    // all collected beforehand, because deleting during an enumeration by index would shift the
    // remaining ones.
    for (const WideString& child : key->SubkeyNames()) DeleteKeyTree(SubkeyPath(path, child));
    // Deletion goes by path, not through the open handle, so the registry view has to be given
    // again.
    LSTATUS status = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), kView, 0);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) throw RegistryFailure("delete", path, status);
}

void DeleteEmptyKeys(const WideString& path, const WideString& stop) {
    // With path "A\B\C" and stop "A", this visits "A\B\C" and "A\B". The comparison is exact, case
    // included, so `stop` must be spelled as it is in `path`; otherwise the climb goes on to the
    // topmost name.
    for (WideString at = path; !at.empty() && at != stop; at = ParentPath(at)) {
        std::optional<RegistryKey> key = RegistryKey::Open(at);
        if (!key) continue;
        // A key that stays also keeps its parents non-empty, so the climb can end here.
        if (!key->ValueNames().empty() || !key->SubkeyNames().empty()) return;
        DeleteKeyTree(at);
    }
}
