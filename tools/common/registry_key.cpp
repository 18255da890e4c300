#include "tools/common/registry_key.h"

#include <cstring>
#include <functional>

#include "tools/common/hresult_text.h"

namespace {

WideString ParentPath(const WideString& path) {
    size_t slash = path.find_last_of(WSTR('\\'));
    return slash == WideString::npos ? WideString() : path.substr(0, slash);
}

}  // namespace

RegistryValue TextValue(const WideString& text) {
    RegistryValue value{REG_SZ, std::vector<BYTE>((text.size() + 1) * sizeof(WCHAR))};
    std::memcpy(value.bytes.data(), text.c_str(), value.bytes.size());
    return value;
}

RegistryValue TextListValue(const std::vector<WideString>& items) {
    WideString text;
    for (const WideString& item : items) text += item + WCHAR(0);
    text += WCHAR(0);
    RegistryValue value{REG_MULTI_SZ, std::vector<BYTE>(text.size() * sizeof(WCHAR))};
    std::memcpy(value.bytes.data(), text.data(), value.bytes.size());
    return value;
}

namespace {

WideString Characters(const RegistryValue& value) {
    WideString text(value.bytes.size() / sizeof(WCHAR), WCHAR(0));
    std::memcpy(text.data(), value.bytes.data(), text.size() * sizeof(WCHAR));
    return text;
}

}  // namespace

std::optional<WideString> ValueText(const RegistryValue& value) {
    if (value.type != REG_SZ) return std::nullopt;
    WideString text = Characters(value);
    return text.substr(0, text.find(WCHAR(0)));
}

std::optional<std::vector<WideString>> ValueTextList(const RegistryValue& value) {
    if (value.type != REG_MULTI_SZ) return std::nullopt;
    WideString text = Characters(value);
    std::vector<WideString> items;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(WCHAR(0), start);
        if (end == WideString::npos) end = text.size();
        if (end == start) break;
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string KeyText(const RegistryRoot& root, const WideString& path) {
    return std::string(root.name) + "\\" + NarrowText(path);
}

WideString SubkeyPath(const WideString& path, const WideString& subkey) { return path + WSTR("\\") + subkey; }

ToolError RegistryFailure(const RegistryRoot& root, const std::string& what, const WideString& path, LSTATUS status) {
    if (status == ERROR_ACCESS_DENIED)
        return ToolError("access to " + KeyText(root, path) + " is denied: " + root.deniedRemedy);
    return ToolError("cannot " + what + " " + KeyText(root, path) + ": " + Win32ErrorText(DWORD(status)));
}

std::optional<RegistryKey> RegistryKey::Open(const RegistryRoot& root, const WideString& path, REGSAM access) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(root.key, path.c_str(), 0, access | root.view, &key);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) throw RegistryFailure(root, "open", path, status);
    return RegistryKey(key, root, path);
}

RegistryKey RegistryKey::Create(const RegistryRoot& root, const WideString& path, bool* created) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LSTATUS status = RegCreateKeyExW(root.key, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_READ | KEY_WRITE | root.view, nullptr, &key, &disposition);
    if (status != ERROR_SUCCESS) throw RegistryFailure(root, "create", path, status);
    if (created) *created = disposition == REG_CREATED_NEW_KEY;
    return RegistryKey(key, root, path);
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : key_(other.key_), root_(other.root_), path_(std::move(other.path_)) {
    other.key_ = nullptr;
}

RegistryKey::~RegistryKey() {
    if (key_) RegCloseKey(key_);
}

std::optional<RegistryValue> RegistryKey::Read(const WideString& name) const {
    for (;;) {
        DWORD type = 0, size = 0;
        LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (status != ERROR_SUCCESS) throw RegistryFailure(root_, "read " + NarrowText(name) + " of", path_, status);
        RegistryValue value{type, std::vector<BYTE>(size)};
        status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, value.bytes.data(), &size);
        if (status == ERROR_MORE_DATA) continue;  // it grew between the two reads
        if (status != ERROR_SUCCESS) throw RegistryFailure(root_, "read " + NarrowText(name) + " of", path_, status);
        value.type = type;
        value.bytes.resize(size);
        return value;
    }
}

void RegistryKey::Write(const WideString& name, const RegistryValue& value) const {
    LSTATUS status = RegSetValueExW(key_, name.c_str(), 0, value.type, value.bytes.data(), DWORD(value.bytes.size()));
    if (status != ERROR_SUCCESS) throw RegistryFailure(root_, "write " + NarrowText(name) + " in", path_, status);
}

void RegistryKey::Delete(const WideString& name) const {
    LSTATUS status = RegDeleteValueW(key_, name.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        throw RegistryFailure(root_, "delete " + NarrowText(name) + " of", path_, status);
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
        DWORD length = DWORD(std::size(name));
        LSTATUS status = enumerate(i, name, &length);
        if (status == ERROR_NO_MORE_ITEMS) return names;
        if (status != ERROR_SUCCESS) throw RegistryFailure(root_, what, path_, status);
        names.emplace_back(name, length);
    }
}

void DeleteKeyTree(const RegistryRoot& root, const WideString& path) {
    std::optional<RegistryKey> key = RegistryKey::Open(root, path);
    if (!key) return;
    for (const WideString& child : key->SubkeyNames()) DeleteKeyTree(root, SubkeyPath(path, child));
    LSTATUS status = RegDeleteKeyExW(root.key, path.c_str(), root.view, 0);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) throw RegistryFailure(root, "delete", path, status);
}

void DeleteEmptyKeys(const RegistryRoot& root, const WideString& path, const WideString& stop) {
    for (WideString at = path; !at.empty() && at != stop; at = ParentPath(at)) {
        std::optional<RegistryKey> key = RegistryKey::Open(root, at);
        if (!key) continue;
        if (!key->ValueNames().empty() || !key->SubkeyNames().empty()) return;
        DeleteKeyTree(root, at);
    }
}
