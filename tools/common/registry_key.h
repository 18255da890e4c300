// The registry as every tool reaches it: a key owned for as long as the object lives, under the
// root and in the view its user names (RegistryRoot), values as their type and bytes. The same on
// both builds; on Linux the platform layer's registry. A failure is a ToolError naming the key;
// access denied names the remedy the root gives. No registry link is ever followed: a key on the
// way that is a link is refused, "KEY is a registry link, which is not followed: ...".
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/types.h"
#ifndef _WIN32
#include "platform/registry.h"
#endif
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

// Where a tool's keys live: the predefined root, the view every key is reached in
// (KEY_WOW64_64KEY, or 0 for the tool's own), the root's name in messages, and what the person
// does when access is denied.
struct RegistryRoot {
    HKEY key;
    REGSAM view;
    const char* name;
    const char* deniedRemedy;
    // The levels below the root whose keys are the platform's own, links it made included, which
    // are followed (Wine gives a 32-bit program HKCR\AppID as a link to the shared key).
    size_t platformLevels = 0;
};

struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;

    bool operator==(const RegistryValue&) const = default;
};

// REG_SZ and REG_MULTI_SZ values from text, and back; a value of another type reads as nothing.
RegistryValue TextValue(const WideString& text);
RegistryValue TextListValue(const std::vector<WideString>& items);
std::optional<WideString> ValueText(const RegistryValue& value);
std::optional<std::vector<WideString>> ValueTextList(const RegistryValue& value);

// "ROOT\PATH" for messages ("HKLM\SOFTWARE\...").
std::string KeyText(const RegistryRoot& root, const WideString& path);
// "PATH\SUBKEY".
WideString SubkeyPath(const WideString& path, const WideString& subkey);
// The error of a call on the key at `path` that answered `status`: "access to KEY is denied:
// REMEDY", or "cannot WHAT KEY: error N (...)".
ToolError RegistryFailure(const RegistryRoot& root, const std::string& what, const WideString& path, LSTATUS status);

class RegistryKey {
public:
    // The key at `path` under the root, opened for `access`; none when it does not exist.
    static std::optional<RegistryKey> Open(const RegistryRoot& root, const WideString& path, REGSAM access = KEY_READ);
    // The key, made (with the keys above it) when missing; `created` says whether it was.
    static RegistryKey Create(const RegistryRoot& root, const WideString& path, bool* created = nullptr);
    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&&) = delete;
    ~RegistryKey();

    // Empty `name` for the key's default value.
    std::optional<RegistryValue> Read(const WideString& name) const;
    void Write(const WideString& name, const RegistryValue& value) const;
    // A value that is not there is fine.
    void Delete(const WideString& name) const;
    // The key itself, which must have no subkeys (the handle needs DELETE access).
    void DeleteItself() const;
    std::vector<WideString> ValueNames() const;
    std::vector<WideString> SubkeyNames() const;
    // The handle, for the platform's calls on a key that it does not wrap (its security, on Windows).
    HKEY Handle() const { return key_; }

private:
    RegistryKey(HKEY key, const RegistryRoot& root, const WideString& path) : key_(key), root_(root), path_(path) {}
    // Each name the enumeration gives by index, until it has no more.
    std::vector<WideString> Names(const char* what,
                                  const std::function<LSTATUS(DWORD, LPWSTR, LPDWORD)>& enumerate) const;

    HKEY key_;
    RegistryRoot root_;
    WideString path_;
};

// Deletes the key with all below it; a missing one is fine.
void DeleteKeyTree(const RegistryRoot& root, const WideString& path);
// Deletes the key if it holds neither values nor subkeys, then each key above it up to (not
// including) `stop` that is left empty the same way.
void DeleteEmptyKeys(const RegistryRoot& root, const WideString& path, const WideString& stop);
