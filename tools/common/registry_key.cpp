/*
 * Opens, creates, reads, writes and deletes registry keys, and converts values between their bytes
 * and text. Opening and creating share one walk down from the root that refuses links below the
 * platform's own levels, and later calls use the handle it returned instead of the path. A
 * RegistryKey owns that handle and closes it once. Failures become ToolErrors that name the key,
 * whereas a missing key or value reads as nothing and counts as deleted. Deleting a tree collects
 * open handles for all its keys first and then deletes children before parents.
 */
#include "tools/common/registry_key.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "tools/common/hresult_text.h"

namespace {

// Empty for a path without a backslash, which is what ends the climb in DeleteEmptyKeys.
WideString ParentPath(const WideString& path) {
    size_t slash = path.find_last_of(WSTR('\\'));
    return slash == WideString::npos ? WideString() : path.substr(0, slash);
}

}  // namespace

RegistryValue TextValue(const WideString& text) {
    // The terminator is part of the stored data: "ab" takes three characters, not two.
    RegistryValue value{REG_SZ, std::vector<BYTE>((text.size() + 1) * sizeof(WCHAR))};
    std::memcpy(value.bytes.data(), text.c_str(), value.bytes.size());
    return value;
}

// Each item gets a terminator and the list one more: "a" and "bc" become a, 0, b, c, 0, 0. An item
// must not be empty, since ValueTextList takes an empty one as the end of the list.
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
    // The division drops an odd byte at the end, so data of any length can be read.
    WideString text(value.bytes.size() / sizeof(WCHAR), WCHAR(0));
    std::memcpy(text.data(), value.bytes.data(), text.size() * sizeof(WCHAR));
    return text;
}

}  // namespace

std::optional<WideString> ValueText(const RegistryValue& value) {
    if (value.type != REG_SZ) return std::nullopt;
    WideString text = Characters(value);
    // Without a terminator `find` gives npos and the whole text is kept; otherwise what follows
    // the first terminator is dropped.
    return text.substr(0, text.find(WCHAR(0)));
}

std::optional<std::vector<WideString>> ValueTextList(const RegistryValue& value) {
    if (value.type != REG_MULTI_SZ) return std::nullopt;
    WideString text = Characters(value);
    std::vector<WideString> items;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(WCHAR(0), start);
        // Data may lack its final terminators: the last item then runs to the end of the text.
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

// Returns the error for the caller to throw. Denied access is told apart because the root has its
// own advice for it.
ToolError RegistryFailure(const RegistryRoot& root, const std::string& what, const WideString& path, LSTATUS status) {
    if (status == ERROR_ACCESS_DENIED)
        return ToolError("access to " + KeyText(root, path) + " is denied: " + root.deniedRemedy);
    return ToolError("cannot " + what + " " + KeyText(root, path) + ": " + Win32ErrorText(DWORD(status)));
}

namespace {

// Works only on a key opened with REG_OPTION_OPEN_LINK; otherwise the query would reach the link's
// target. It asks for the type alone, without the data.
bool IsLink(HKEY key) {
    DWORD type = REG_NONE;
    return RegQueryValueExW(key, WSTR("SymbolicLinkValue"), nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_LINK;
}

std::vector<WideString> PathParts(const WideString& path) {
    std::vector<WideString> parts;
    for (size_t start = 0; start <= path.size();) {
        // `min` turns the npos after the last backslash into the path's end. The next start then
        // lies past the size and ends the loop: "A\B" gives "A" and "B".
        size_t end = std::min(path.find(WSTR('\\'), start), path.size());
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// `name` below `parent` made, or opened for writing, as itself: the right to make a subkey is
// asked of the parent only when the key is missing.
LSTATUS CreateStep(HKEY parent, const WideString& name, REGSAM view, REGSAM access, HKEY& key, bool& created) {
    // Only a test of whether the key exists; a handle it yields is closed again below, and
    // RegCreateKeyExW opens the key with the rights really wanted.
    LSTATUS status = RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE | view, &key);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    bool missing = status == ERROR_FILE_NOT_FOUND;
    HKEY below = parent;
    // The empty name opens the parent itself once more, because the walk's handle on a key along
    // the path was asked for query rights only.
    if (missing)
        status = RegOpenKeyExW(parent, WSTR(""), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY | view,
                               &below);
    else
        RegCloseKey(key);
    DWORD disposition = 0;
    if (status == ERROR_SUCCESS)
        status = RegCreateKeyExW(below, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE | REG_OPTION_OPEN_LINK,
                                 access, nullptr, &key, &disposition);
    if (below != parent) RegCloseKey(below);
    // Only ever set to true, so a key made on an earlier level stays reported when the later ones
    // exist.
    if (disposition == REG_CREATED_NEW_KEY) created = true;
    return status;
}

// The key at `path` reached a key at a time from the root, each opened as itself, so that a
// registry link anywhere on the path is met as a link and refused, never followed (an open
// follows every link of its path but the last, REG_OPTION_OPEN_LINK or not). Keys that are
// missing are made when `created` is given, which then says whether any was. Null when one is
// missing and none is made.
HKEY Walk(const RegistryRoot& root, const WideString& path, REGSAM access, bool* created) {
    HKEY at = root.key;
    WideString reached;
    size_t level = 0;
    for (const WideString& part : PathParts(path)) {
        reached = reached.empty() ? part : SubkeyPath(reached, part);
        // The two lengths are equal only at the last part, so the keys above need no more than
        // query rights. For "Software\App" the lengths are 8 and then 12, and only App is opened
        // with `access`.
        REGSAM wanted = (reached.size() == path.size() ? access : 0) | KEY_QUERY_VALUE | root.view;
        HKEY next = nullptr;
        // The first `platformLevels` keys are opened the ordinary way and may be links. With 1, a
        // link at the first key is followed and one at the second is refused.
        bool platforms = level++ < root.platformLevels;
        DWORD disposition = 0;
        LSTATUS status = platforms && created ? RegCreateKeyExW(at, part.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                                wanted, nullptr, &next, &disposition)
                         : platforms          ? RegOpenKeyExW(at, part.c_str(), 0, wanted, &next)
                         : created            ? CreateStep(at, part, root.view, wanted, next, *created)
                                              : RegOpenKeyExW(at, part.c_str(), REG_OPTION_OPEN_LINK, wanted, &next);
        // `created` cannot be null here: the one call that fills `disposition` is made only when
        // it is given.
        if (disposition == REG_CREATED_NEW_KEY) *created = true;
        // Closed before the status is looked at, so neither the return nor the throw below leaks
        // it. The root's handle is not the walk's to close.
        if (at != root.key) RegCloseKey(at);
        if (status == ERROR_FILE_NOT_FOUND && !created) return nullptr;
        if (status != ERROR_SUCCESS) throw RegistryFailure(root, created ? "create" : "open", path, status);
        at = next;
        if (!platforms && IsLink(at)) {
            RegCloseKey(at);
            throw ToolError(KeyText(root, reached) +
                            " is a registry link, which is not followed: nothing is read or changed through it");
        }
    }
    return at;
}

}  // namespace

std::optional<RegistryKey> RegistryKey::Open(const RegistryRoot& root, const WideString& path, REGSAM access) {
    HKEY key = Walk(root, path, access, nullptr);
    if (!key) return std::nullopt;
    return RegistryKey(key, root, path);
}

RegistryKey RegistryKey::Create(const RegistryRoot& root, const WideString& path, bool* created) {
    // Passed on even when the caller does not ask, since for Walk a pointer is the order to make
    // missing keys.
    bool made = false;
    HKEY key = Walk(root, path, KEY_READ | KEY_WRITE, &made);
    if (created) *created = made;
    return RegistryKey(key, root, path);
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : key_(other.key_), root_(other.root_), path_(std::move(other.path_)) {
    // Leaves the moved-from object without a handle, so that the destructor closes it only once.
    other.key_ = nullptr;
}

RegistryKey::~RegistryKey() {
    if (key_) RegCloseKey(key_);
}

std::optional<RegistryValue> RegistryKey::Read(const WideString& name) const {
    // The first query gives the size and the second the data. Another process may change the value
    // in between, so growth starts the loop again.
    for (;;) {
        DWORD type = 0, size = 0;
        LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (status != ERROR_SUCCESS) throw RegistryFailure(root_, "read " + NarrowText(name) + " of", path_, status);
        RegistryValue value{type, std::vector<BYTE>(size)};
        status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, value.bytes.data(), &size);
        if (status == ERROR_MORE_DATA) continue;  // it grew between the two reads
        if (status != ERROR_SUCCESS) throw RegistryFailure(root_, "read " + NarrowText(name) + " of", path_, status);
        // Type and size come from the second query, as the value may have been replaced by a
        // shorter one or one of another type.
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

void RegistryKey::DeleteItself() const {
    // Needs a handle opened with DELETE, as OpenTree does, and a key without subkeys: the system
    // refuses to delete one that still has some.
    LSTATUS status = RegDeleteKeyExW(key_, WSTR(""), root_.view, 0);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        throw RegistryFailure(root_, "delete", path_, status);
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
    // The list is complete before the caller gets it, so a caller that deletes by it does not
    // shift the indexes of a running enumeration.
    std::vector<WideString> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[16384];  // the longest value name, and past the longest key name
        // Set afresh each time round: it goes in as the buffer's capacity and comes back as the
        // name's length without the terminator.
        DWORD length = DWORD(std::size(name));
        LSTATUS status = enumerate(i, name, &length);
        if (status == ERROR_NO_MORE_ITEMS) return names;
        if (status != ERROR_SUCCESS) throw RegistryFailure(root_, what, path_, status);
        names.emplace_back(name, length);
    }
}

namespace {

// The key at `path` and every key below it, each opened as itself for deleting, deepest first.
void OpenTree(const RegistryRoot& root, const WideString& path, std::vector<RegistryKey>& keys) {
    std::optional<RegistryKey> key = RegistryKey::Open(root, path, KEY_READ | DELETE);
    // A key that is gone adds nothing, so deleting a missing tree succeeds, as does one whose
    // subkey vanishes after being listed.
    if (!key) return;
    // Children go in before their parent: A with subkeys B and C gives B, C, A, the order the
    // deletion needs.
    for (const WideString& child : key->SubkeyNames()) OpenTree(root, SubkeyPath(path, child), keys);
    keys.push_back(std::move(*key));
}

}  // namespace

// The whole tree is opened before anything goes, so that a link in it is refused with the tree
// whole; each key is deleted through its own handle (an empty name), never by a path that could
// lead elsewhere.
void DeleteKeyTree(const RegistryRoot& root, const WideString& path) {
    std::vector<RegistryKey> keys;
    OpenTree(root, path, keys);
    for (const RegistryKey& key : keys) key.DeleteItself();
}

// Climbs from `path` towards the root and stops at the first key that holds a value or a subkey.
// With path S\V\P and stop S, P goes first, then V if that left it empty, and S stays. `stop` has
// to be spelled exactly as it is in `path`, or the climb goes on past it.
void DeleteEmptyKeys(const RegistryRoot& root, const WideString& path, const WideString& stop) {
    for (WideString at = path; !at.empty() && at != stop; at = ParentPath(at)) {
        std::optional<RegistryKey> key = RegistryKey::Open(root, at);
        // A missing key does not end the climb, as its parent may still be there and empty.
        if (!key) continue;
        if (!key->ValueNames().empty() || !key->SubkeyNames().empty()) return;
        // The key is empty, so the tree is this one key; DeleteKeyTree opens it again with the
        // right to delete.
        DeleteKeyTree(root, at);
    }
}
