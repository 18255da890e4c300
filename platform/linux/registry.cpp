// The in-memory registry: one tree per predefined root, with the platform's semantics where the
// system relies on them (names without case but kept as created, default values, access rights
// of a handle, RegDeleteKeyW refusing a key that has subkeys). One lock guards it all.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/counters.h"
#include "platform/registry.h"
#include "platform/registry_controls.h"
#include "platform/text.h"

namespace {

constexpr LSTATUS ERROR_BAD_PATHNAME = 161;
constexpr LSTATUS ERROR_KEY_DELETED = 1018;
constexpr LSTATUS ERROR_NOACCESS = 998;
constexpr size_t MaxKeyNameLength = 255;

using Text = std::u16string;
using platform_text::SameText;

// Folds unit by unit, so the length is kept. Used where names are ordered or where stored text is
// already folded; SameText serves the direct comparisons.
Text Folded(const Text& s) {
    Text out(s);
    for (char16_t& c : out) c = platform_text::FoldCase(c);
    return out;
}

// A null pointer and an empty string mean the same from here on: the handle's own key for a
// subkey, the default value for a value name.
Text FromPointer(LPCWSTR s) { return s ? Text(s) : Text(); }

// Data is kept as raw bytes under whatever type the caller named; RegSetValueExW does not check
// that the two agree.
struct Value {
    Text name;
    DWORD type;
    std::vector<BYTE> data;
};

// A key in the tree. Open handles share ownership with the parent, so a deleted key stays in
// memory until its last handle closes, and `deleted` is how such a handle finds out. There is no
// pointer to the parent, hence ParentOf.
struct Node {
    Text name;
    std::vector<Value> values;
    std::vector<std::shared_ptr<Node>> children;  // in enumeration order: by folded name
    bool deleted = false;
    bool link = false;  // made with REG_OPTION_CREATE_LINK
};

// What a handle stands for. The path is the one the caller asked for, in the caller's spelling and
// with links unresolved, so the rules of FailRegistry match the route taken and not the place a
// link leads to.
struct OpenKey {
    std::shared_ptr<Node> node;
    Text path;  // full, from the root's name
    REGSAM access;
};

// A rule made by FailRegistry. It stays in force until cleared and applies to exactly this key
// path, not to the keys below it.
struct Failure {
    layer::RegOp op;
    Text path;  // folded
    bool anyValue;
    Text value;  // folded
    LSTATUS error;
};

// The whole state, guarded by `lock`. Both maps are std::map, so a pointer to an OpenKey stays
// valid while other handles are added.
struct Registry {
    std::mutex lock;
    std::map<ULONG_PTR, OpenKey> roots;
    std::map<ULONG_PTR, OpenKey> handles;
    // Rises by 4 with each open and is not reset by ResetRegistry, so a stale handle from before a
    // reset does not match a newer key.
    ULONG_PTR nextHandle = 0x1000;
    std::vector<Failure> failures;
    // A run killed at a moment: from then on every change fails (negative: never).
    long writesLeft = -1;
    LSTATUS stoppedError = ERROR_SUCCESS;

    Registry() { MakeRoots(); }

    // Builds three empty, separate trees; HKEY_CLASSES_ROOT is not a view of the other two here.
    // Handles still open would keep pointing into the old trees, so ResetRegistry clears them
    // first.
    void MakeRoots() {
        roots.clear();
        const std::pair<HKEY, const char16_t*> predefined[] = {
            {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},
            {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
            {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
        };
        for (const auto& [key, name] : predefined) {
            auto node = std::make_shared<Node>();
            node->name = name;
            roots[reinterpret_cast<ULONG_PTR>(key)] = OpenKey{node, name, KEY_ALL_ACCESS};
        }
    }

    // The pointer must not be kept past the lock: RegCloseKey erases the entry.
    OpenKey* Find(HKEY key) {
        auto root = roots.find(reinterpret_cast<ULONG_PTR>(key));
        if (root != roots.end()) return &root->second;
        auto open = handles.find(reinterpret_cast<ULONG_PTR>(key));
        return open == handles.end() ? nullptr : &open->second;
    }

    HKEY Open(const std::shared_ptr<Node>& node, const Text& path, REGSAM access) {
        ULONG_PTR handle = nextHandle;
        nextHandle += 4;
        handles[handle] = OpenKey{node, path, access};
        return reinterpret_cast<HKEY>(handle);
    }

    // Returns the error an operation must answer, or ERROR_SUCCESS to go on. The budget of changes
    // comes first: with writesLeft at 2, two changes pass and take it to 0, and the third gets
    // stoppedError. A change is counted when it is asked about, even if a rule below refuses it or
    // the operation fails later. After that the first matching rule wins.
    LSTATUS Injected(layer::RegOp op, const Text& path, const Text* valueName) {
        bool change = op == layer::RegOp::CreateKey || op == layer::RegOp::DeleteKey ||
                      op == layer::RegOp::DeleteTree || op == layer::RegOp::SetValue || op == layer::RegOp::DeleteValue;
        if (change && writesLeft == 0) return stoppedError;
        if (change && writesLeft > 0) --writesLeft;
        Text foldedPath = Folded(path);
        for (const Failure& f : failures) {
            if (f.op != op || f.path != foldedPath) continue;
            // Operations on keys pass a null value name, and a rule for one particular value does
            // not match them.
            if (f.anyValue || (valueName && f.value == Folded(*valueName))) return f.error;
        }
        return ERROR_SUCCESS;
    }
};

Registry& Reg() {
    static Registry registry;
    return registry;
}

std::shared_ptr<Node> Child(const Node& node, const Text& name) {
    for (const auto& child : node.children)
        if (SameText(child->name, name)) return child;
    return nullptr;
}

// Inserts before the first sibling with a greater folded name, which keeps the order that
// RegEnumKeyExW hands out. With Alpha and gamma present, Beta lands between them. The caller must
// have made sure that no child has this name yet.
void AddChild(Node& node, const std::shared_ptr<Node>& child) {
    Text key = Folded(child->name);
    auto at = std::find_if(node.children.begin(), node.children.end(),
                           [&](const std::shared_ptr<Node>& c) { return Folded(c->name) > key; });
    node.children.insert(at, child);
}

// Marks the descendants as well, so that handles open further down get ERROR_KEY_DELETED instead
// of working on a detached tree.
void MarkDeleted(Node& node) {
    node.deleted = true;
    for (const auto& child : node.children) MarkDeleted(*child);
}

// `child` must be one of the parent's children, held in the caller's own pointer and not as a
// reference into the vector, whose elements erase shifts.
void RemoveChild(Node& parent, const std::shared_ptr<Node>& child) {
    MarkDeleted(*child);
    parent.children.erase(std::find(parent.children.begin(), parent.children.end(), child));
}

// The pointer is good until the list of values changes.
Value* FindValue(Node& node, const Text& name) {
    for (Value& v : node.values)
        if (SameText(v.name, name)) return &v;
    return nullptr;
}

// Splits a subkey path at its backslashes; one trailing backslash is allowed.
LSTATUS SplitPath(LPCWSTR subKey, std::vector<Text>& parts) {
    Text path = FromPointer(subKey);
    if (path.empty()) return ERROR_SUCCESS;
    if (path.front() == u'\\') return ERROR_BAD_PATHNAME;
    if (path.back() == u'\\') path.pop_back();
    size_t start = 0;
    for (;;) {
        size_t end = path.find(u'\\', start);
        Text part = path.substr(start, end == Text::npos ? Text::npos : end - start);
        if (part.empty()) return ERROR_BAD_PATHNAME;
        // The limit is per key name, in UTF-16 units: 255 passes, 256 does not.
        if (part.size() > MaxKeyNameLength) return ERROR_INVALID_PARAMETER;
        parts.push_back(part);
        if (end == Text::npos) return ERROR_SUCCESS;
        start = end + 1;
    }
}

Text JoinPath(const Text& base, const std::vector<Text>& parts) {
    Text path = base;
    for (const Text& part : parts) path += u'\\' + part;
    return path;
}

// Declared ahead because Walk and LinkTarget call each other.
std::shared_ptr<Node> Walk(const std::shared_ptr<Node>& from, const std::vector<Text>& parts, bool openLink = false);

// The key that a link stands for, or null: its target in HKLM, itself reached through links.
std::shared_ptr<Node> LinkTarget(const Node& link) {
    // The target is kept in a value of the link key itself. \Registry\Machine\Software\X loses its
    // 18-character prefix, and the rest, Software\X, is walked from HKEY_LOCAL_MACHINE. Another
    // value type, another prefix or nothing after the prefix gives null.
    Value* value = FindValue(const_cast<Node&>(link), u"SymbolicLinkValue");
    if (!value || value->type != REG_LINK) return nullptr;
    Text target(value->data.size() / 2, u'\0');
    std::memcpy(target.data(), value->data.data(), target.size() * 2);
    const Text machine = u"\\Registry\\Machine\\";
    if (target.size() <= machine.size() || !SameText(target.substr(0, machine.size()), machine)) return nullptr;
    std::vector<Text> parts;
    if (SplitPath(target.substr(machine.size()).c_str(), parts) != ERROR_SUCCESS) return nullptr;
    return Walk(Reg().Find(HKEY_LOCAL_MACHINE)->node, parts);
}

// The key below `from` at `parts`, or null; every link on the way followed, but the last one
// when `openLink`.
std::shared_ptr<Node> Walk(const std::shared_ptr<Node>& from, const std::vector<Text>& parts, bool openLink) {
    // With no parts the starting key itself comes back. `openLink` spares just the last part: a
    // link in the middle is followed regardless, since the next part is looked up in its target.
    std::shared_ptr<Node> node = from;
    for (size_t i = 0; i < parts.size(); ++i) {
        node = Child(*node, parts[i]);
        if (node && node->link && !(openLink && i + 1 == parts.size())) node = LinkTarget(*node);
        if (!node) return nullptr;
    }
    return node;
}

// The key that holds `node` as a child, or null.
std::shared_ptr<Node> ParentOf(const std::shared_ptr<Node>& from, const Node* node) {
    // A depth-first search by address. The path cannot answer this, because a key reached through
    // a link may have its parent somewhere other than the path says.
    for (const auto& child : from->children) {
        if (child.get() == node) return from;
        if (std::shared_ptr<Node> found = ParentOf(child, node)) return found;
    }
    return nullptr;
}

// Resolves a handle and a subkey into the target key, its parent and its full path.
struct Target {
    // Points into the registry's maps, so it is good only under the lock.
    OpenKey* base = nullptr;
    std::vector<Text> parts;
    Text path;
};

// Checks the handle first and then the syntax of the path. Whether the key exists and what the
// handle may do is left to the callers.
LSTATUS Resolve(Registry& reg, HKEY key, LPCWSTR subKey, Target& target) {
    target.base = reg.Find(key);
    if (!target.base) return ERROR_INVALID_HANDLE;
    if (target.base->node->deleted) return ERROR_KEY_DELETED;
    if (LSTATUS status = SplitPath(subKey, target.parts); status != ERROR_SUCCESS) return status;
    target.path = JoinPath(target.base->path, target.parts);
    return ERROR_SUCCESS;
}

// A handle of the caller, for value and enumeration operations.
LSTATUS Use(Registry& reg, HKEY key, REGSAM needed, OpenKey*& open) {
    open = reg.Find(key);
    if (!open) return ERROR_INVALID_HANDLE;
    if (open->node->deleted) return ERROR_KEY_DELETED;
    // The rights belong to the handle, not to the key, and every bit of `needed` must be there: a
    // handle opened with KEY_QUERY_VALUE alone cannot enumerate subkeys.
    if ((open->access & needed) != needed) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LSTATUS CopyName(const Text& name, LPWSTR out, LPDWORD cchOut) {
    if (!out || !cchOut) return ERROR_INVALID_PARAMETER;
    // The count includes the NUL on the way in and excludes it on the way out. A 3-character name
    // needs a count of at least 4; with 3 the answer is ERROR_MORE_DATA and the count stays as it
    // was.
    if (*cchOut <= name.size()) return ERROR_MORE_DATA;
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    *cchOut = DWORD(name.size());
    return ERROR_SUCCESS;
}

// With `data` null this is a size query: type and size are filled in and the call succeeds. When
// the buffer is too small no data is copied, but the type and the needed size are still reported.
LSTATUS CopyData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD cbData) {
    if (data && !cbData) return ERROR_INVALID_PARAMETER;
    if (type) *type = value.type;
    if (!cbData) return ERROR_SUCCESS;
    DWORD size = DWORD(value.data.size());
    if (data && *cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    if (data && size) std::memcpy(data, value.data.data(), size);
    *cbData = size;
    return ERROR_SUCCESS;
}

// Every entry point: the registry's lock held, and no exception leaves.
template <typename F>
LSTATUS Locked(F&& body) {
    // The mutex is not recursive, so a body must not call another entry point. Reg() sits inside
    // the try because its first call builds the registry and may throw.
    try {
        Registry& reg = Reg();
        std::lock_guard guard(reg.lock);
        return body(reg);
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// A name or text with an unpaired surrogate, which the registry keeps, has no UTF-8 form.
void AppendUtf8(std::string& out, const Text& text) {
    out += platform_text::Utf16ToUtf8(text).value_or("<not UTF-16 text>");
}

// Prints one line per value. The byte count shows what the text hides: "ab" stored with its NUL
// prints as REG_SZ(6), without it as REG_SZ(4).
void DumpValue(std::string& out, const Value& value) {
    out += "  ";
    if (value.name.empty())
        out += "@";
    else
        AppendUtf8(out, value.name);
    size_t size = value.data.size();
    if (value.type == REG_SZ) {
        out += " = REG_SZ(" + std::to_string(size) + ") \"";
        Text text(size / 2, u'\0');
        std::memcpy(text.data(), value.data.data(), text.size() * 2);
        if (!text.empty() && text.back() == 0) text.pop_back();
        AppendUtf8(out, text);
        out += "\"";
    } else if (value.type == REG_DWORD && size == 4) {
        DWORD number;
        std::memcpy(&number, value.data.data(), 4);
        out += " = REG_DWORD(4) " + std::to_string(number);
    } else {
        // Reached also by a REG_DWORD that is not 4 bytes long. The two bytes 10 and 255 under
        // type 3 print as "type 3(2) 0A FF".
        out += " = type " + std::to_string(value.type) + "(" + std::to_string(size) + ")";
        static const char hex[] = "0123456789ABCDEF";
        for (BYTE b : value.data) {
            out += ' ';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    out += "\n";
}

// Values come in the order they were first set, subkeys by folded name.
void DumpNode(std::string& out, const Node& node, const Text& path) {
    AppendUtf8(out, path);
    out += "\n";
    for (const Value& value : node.values) DumpValue(out, value);
    for (const auto& child : node.children) DumpNode(out, *child, path + u'\\' + child->name);
}

// Empties a key and leaves the key itself to the caller. A subkey that is a link goes as a key of
// its own; its target is not touched. Each subkey counts as one change, so the work can stop
// partway: with three childless subkeys and a budget of 2, RegDeleteTreeW uses one, the last
// subkey the other, and the first two remain.
LSTATUS DeleteSubtree(Registry& reg, const std::shared_ptr<Node>& node, const Text& path) {
    while (!node->children.empty()) {
        std::shared_ptr<Node> child = node->children.back();
        Text childPath = path + u'\\' + child->name;
        // The subkey is emptied before its own removal is asked for, so a refusal there leaves it
        // in place without contents.
        if (LSTATUS status = DeleteSubtree(reg, child, childPath); status != ERROR_SUCCESS) return status;
        if (LSTATUS status = reg.Injected(layer::RegOp::DeleteKey, childPath, nullptr); status != ERROR_SUCCESS)
            return status;
        RemoveChild(*node, child);
    }
    node->values.clear();
    return ERROR_SUCCESS;
}

}  // namespace

// Opens the key at the path and makes whatever part is missing. The syntax is checked before the
// walk, and below a key just made there is nothing to find, so neither error return in the loop
// can come after a key was created.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD dwOptions, REGSAM samDesired,
                        const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
    platform_linux::CountSystemCall();
    return Locked([&](Registry& reg) -> LSTATUS {
        if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
        Target target;
        if (LSTATUS status = Resolve(reg, hKey, lpSubKey, target); status != ERROR_SUCCESS) return status;
        // Counts as a change even when the key turns out to exist.
        if (LSTATUS status = reg.Injected(layer::RegOp::CreateKey, target.path, nullptr); status != ERROR_SUCCESS)
            return status;
        std::shared_ptr<Node> node = target.base->node;
        bool created = false;
        for (size_t i = 0; i < target.parts.size(); ++i) {
            bool last = i + 1 == target.parts.size();
            std::shared_ptr<Node> child = Child(*node, target.parts[i]);
            if (child && child->link && !(last && (dwOptions & REG_OPTION_OPEN_LINK))) {
                child = LinkTarget(*child);
                // A link whose target is missing fails the call; the target is not created.
                if (!child) return ERROR_FILE_NOT_FOUND;
            }
            if (!child) {
                // The right is asked of the base handle and only for the first key made. Opening
                // keys that exist does not need it.
                if (!created && !(target.base->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
                child = std::make_shared<Node>();
                child->name = target.parts[i];
                // Just the last part can become a link. On a key that exists already the option
                // changes nothing.
                child->link = last && (dwOptions & REG_OPTION_CREATE_LINK);
                AddChild(*node, child);
                created = true;
            }
            node = child;
        }
        *phkResult = reg.Open(node, target.path, samDesired);
        // For A\B\C with only A present, B and C are made and the answer is REG_CREATED_NEW_KEY.
        if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

// A null or empty subkey gives another handle to the same key, with the rights of samDesired, not
// limited by those of hKey.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
    platform_linux::CountSystemCall();
    return Locked([&](Registry& reg) -> LSTATUS {
        if (!phkResult) return ERROR_INVALID_PARAMETER;
        Target target;
        if (LSTATUS status = Resolve(reg, hKey, lpSubKey, target); status != ERROR_SUCCESS) return status;
        // Asked before the lookup, so a rule also applies to a key that does not exist.
        if (LSTATUS status = reg.Injected(layer::RegOp::OpenKey, target.path, nullptr); status != ERROR_SUCCESS)
            return status;
        std::shared_ptr<Node> node = Walk(target.base->node, target.parts, ulOptions & REG_OPTION_OPEN_LINK);
        if (!node) return ERROR_FILE_NOT_FOUND;
        *phkResult = reg.Open(node, target.path, samDesired);
        return ERROR_SUCCESS;
    });
}

// Closing a predefined root succeeds and does nothing. A handle to a deleted key still closes
// normally, which lets go of its node.
LSTATUS RegCloseKey(HKEY hKey) {
    platform_linux::CountSystemCall();
    return Locked([&](Registry& reg) -> LSTATUS {
        if (reg.roots.count(reinterpret_cast<ULONG_PTR>(hKey))) return ERROR_SUCCESS;
        return reg.handles.erase(reinterpret_cast<ULONG_PTR>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    platform_linux::CountSystemCall();
    return Locked([&](Registry& reg) -> LSTATUS {
        if (!lpSubKey) return ERROR_INVALID_PARAMETER;
        Target target;
        if (LSTATUS status = Resolve(reg, hKey, lpSubKey, target); status != ERROR_SUCCESS) return status;
        // The key the path reaches, links followed as an open follows them; none: the handle's own.
        std::shared_ptr<Node> node = Walk(target.base->node, target.parts);
        if (!node) return ERROR_FILE_NOT_FOUND;
        // Searched in all the roots, since a link may lead from one tree into HKEY_LOCAL_MACHINE.
        std::shared_ptr<Node> parent;
        for (const auto& [handle, root] : reg.roots)
            if (!parent) parent = ParentOf(root.node, node.get());
        if (!parent) return ERROR_ACCESS_DENIED;  // a root
        if (LSTATUS status = reg.Injected(layer::RegOp::DeleteKey, target.path, nullptr); status != ERROR_SUCCESS)
            return status;
        // The platform refuses a key with subkeys as an access failure.
        if (!node->children.empty()) return ERROR_ACCESS_DENIED;
        RemoveChild(*parent, node);
        return ERROR_SUCCESS;
    });
}

// The registry here has a single view, so the one asked for is ignored.
LSTATUS RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM, DWORD) { return RegDeleteKeyW(hKey, lpSubKey); }

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
    platform_linux::CountSystemCall();
    return Locked([&](Registry& reg) -> LSTATUS {
        Target target;
        if (LSTATUS status = Resolve(reg, hKey, lpSubKey, target); status != ERROR_SUCCESS) return status;
        std::shared_ptr<Node> node = Walk(target.base->node, target.parts);
        if (!node) return ERROR_FILE_NOT_FOUND;
        if (LSTATUS status = reg.Injected(layer::RegOp::DeleteTree, target.path, nullptr); status != ERROR_SUCCESS)
            return status;
        if (LSTATUS status = DeleteSubtree(reg, node, target.path); status != ERROR_SUCCESS) return status;
        // With a subkey named, the key itself goes too; without, only its contents.
        if (!target.parts.empty()) {
            std::vector<Text> parentParts(target.parts.begin(), target.parts.end() - 1);
            RemoveChild(*Walk(target.base->node, parentParts), node);
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    platform_linux::CountSystemCall();
    return Locked([&](Registry& reg) -> LSTATUS {
        OpenKey* open;
        if (LSTATUS status = Use(reg, hKey, KEY_SET_VALUE, open); status != ERROR_SUCCESS) return status;
        Text name = FromPointer(lpValueName);
        // The name goes along so that a rule can single out one value. A missing value is reported
        // after this, so it uses up a change as well.
        if (LSTATUS status = reg.Injected(layer::RegOp::DeleteValue, open->path, &name); status != ERROR_SUCCESS)
            return status;
        auto& values = open->node->values;
        auto at = std::find_if(values.begin(), values.end(), [&](const Value& v) { return SameText(v.name, name); });
        if (at == values.end()) return ERROR_FILE_NOT_FOUND;
        values.erase(at);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    platform_linux::CountSystemCall();
    return Locked([&](Registry& reg) -> LSTATUS {
        OpenKey* open;
        if (LSTATUS status = Use(reg, hKey, KEY_SET_VALUE, open); status != ERROR_SUCCESS) return status;
        // Null data with a size of 0 is accepted and stores an empty value. A call refused here
        // takes nothing from the budget of changes.
        if (!lpData && cbData) return ERROR_NOACCESS;
        Text name = FromPointer(lpValueName);
        if (LSTATUS status = reg.Injected(layer::RegOp::SetValue, open->path, &name); status != ERROR_SUCCESS)
            return status;
        std::vector<BYTE> data(lpData, lpData + cbData);
        // Overwriting keeps the value's position and the spelling of its name. A new value goes to
        // the end, which sets the order for RegEnumValueW.
        if (Value* existing = FindValue(*open->node, name)) {
            existing->type = dwType;
            existing->data = std::move(data);
        } else {
            open->node->values.push_back(Value{name, dwType, std::move(data)});
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    platform_linux::CountSystemCall();
    return Locked([&](Registry& reg) -> LSTATUS {
        OpenKey* open;
        if (LSTATUS status = Use(reg, hKey, KEY_QUERY_VALUE, open); status != ERROR_SUCCESS) return status;
        Text name = FromPointer(lpValueName);
        if (LSTATUS status = reg.Injected(layer::RegOp::QueryValue, open->path, &name); status != ERROR_SUCCESS)
            return status;
        // The default value is an ordinary entry with an empty name, so until it is set a query
        // for it gives ERROR_FILE_NOT_FOUND.
        Value* value = FindValue(*open->node, name);
        if (!value) return ERROR_FILE_NOT_FOUND;
        return CopyData(*value, lpType, lpData, lpcbData);
    });
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                      LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    platform_linux::CountSystemCall();
    return Locked([&](Registry& reg) -> LSTATUS {
        OpenKey* open;
        if (LSTATUS status = Use(reg, hKey, KEY_ENUMERATE_SUB_KEYS, open); status != ERROR_SUCCESS) return status;
        if (LSTATUS status = reg.Injected(layer::RegOp::EnumKey, open->path, nullptr); status != ERROR_SUCCESS)
            return status;
        const auto& children = open->node->children;
        // The index counts into the live list: once subkey 0 is deleted, the former subkey 1
        // answers to 0. A loop that deletes as it goes must ask for 0 again or run backwards.
        if (dwIndex >= children.size()) return ERROR_NO_MORE_ITEMS;
        if (LSTATUS status = CopyName(children[dwIndex]->name, lpName, lpcchName); status != ERROR_SUCCESS)
            return status;
        // Nodes keep neither a class nor a write time, so these come back empty and zero.
        if (lpClass && lpcchClass && *lpcchClass) {
            lpClass[0] = 0;
            *lpcchClass = 0;
        }
        if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
    platform_linux::CountSystemCall();
    return Locked([&](Registry& reg) -> LSTATUS {
        OpenKey* open;
        if (LSTATUS status = Use(reg, hKey, KEY_QUERY_VALUE, open); status != ERROR_SUCCESS) return status;
        if (LSTATUS status = reg.Injected(layer::RegOp::EnumValue, open->path, nullptr); status != ERROR_SUCCESS)
            return status;
        const auto& values = open->node->values;
        if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
        const Value& value = values[dwIndex];
        // The name and its length are written before the data is tried, so they have changed even
        // when CopyData answers ERROR_MORE_DATA.
        if (LSTATUS status = CopyName(value.name, lpValueName, lpcchValueName); status != ERROR_SUCCESS) return status;
        return CopyData(value, lpType, lpData, lpcbData);
    });
}

namespace layer {

// `keyPath` is the full path from the root's name, such as HKEY_CURRENT_USER\Software, in either
// case. A null value name covers any value, while an empty one means the default value.
void FailRegistry(RegOp op, LPCWSTR keyPath, LSTATUS error, LPCWSTR valueName) {
    Locked([&](Registry& reg) -> LSTATUS {
        reg.failures.push_back(
            Failure{op, Folded(FromPointer(keyPath)), valueName == nullptr, Folded(FromPointer(valueName)), error});
        return ERROR_SUCCESS;
    });
}

// A count of 0 stops changes at once and a negative one lifts the limit. Opens, queries and
// enumerations are not counted.
void FailRegistryChangesAfter(long changes, LSTATUS error) {
    Locked([&](Registry& reg) -> LSTATUS {
        reg.writesLeft = changes;
        reg.stoppedError = error;
        return ERROR_SUCCESS;
    });
}

// Leaves keys and handles alone. stoppedError needs no reset, being read only while writesLeft is
// 0.
void ClearRegistryFailures() {
    Locked([](Registry& reg) -> LSTATUS {
        reg.failures.clear();
        reg.writesLeft = -1;
        return ERROR_SUCCESS;
    });
}

void ResetRegistry() {
    Locked([](Registry& reg) -> LSTATUS {
        reg.failures.clear();
        reg.writesLeft = -1;
        reg.handles.clear();
        reg.MakeRoots();
        return ERROR_SUCCESS;
    });
}

// Counts handles, not keys: opening one key twice makes 2. The predefined roots are not included.
long OpenRegistryKeys() {
    long count = 0;
    Locked([&](Registry& reg) -> LSTATUS {
        count = long(reg.handles.size());
        return ERROR_SUCCESS;
    });
    return count;
}

// A null or empty path dumps all the roots, and a path that names no key gives an empty string.
// Links are shown as the keys they are, not followed.
std::string DumpRegistry(LPCWSTR keyPath) {
    std::string out;
    Locked([&](Registry& reg) -> LSTATUS {
        for (const auto& [handle, root] : reg.roots) {
            Text wanted = FromPointer(keyPath);
            if (wanted.empty()) {
                DumpNode(out, *root.node, root.path);
                continue;
            }
            // With the backslash in the prefix, a name that merely begins like a root does not
            // match.
            Text prefix = root.path + u'\\';
            if (SameText(wanted, root.path)) {
                DumpNode(out, *root.node, root.path);
            } else if (wanted.size() > prefix.size() && SameText(wanted.substr(0, prefix.size()), prefix)) {
                std::vector<Text> parts;
                if (SplitPath(wanted.substr(prefix.size()).c_str(), parts) != ERROR_SUCCESS) continue;
                // The path as stored, with the case each key was created with.
                std::shared_ptr<Node> node = root.node;
                Text path = root.path;
                for (const Text& part : parts) {
                    node = Child(*node, part);
                    if (!node) break;
                    path += u'\\' + node->name;
                }
                if (node) DumpNode(out, *node, path);
            }
        }
        return ERROR_SUCCESS;
    });
    return out;
}

}  // namespace layer
