// The registry as the binding reaches it: keys under HKEY_LOCAL_MACHINE, always in the 64-bit
// view (the endpoints' keys exist only there, and a 32-bit tool on 64-bit Windows must write
// them), values as their type and bytes. A failure is a ToolError naming the key; access denied
// also names the remedy.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/types.h"
#ifndef _WIN32
#include "platform/registry.h"
#endif
#include "tools/common/wide_text.h"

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

// "HKLM\PATH" for messages.
std::string KeyText(const WideString& path);
// "PATH\SUBKEY".
WideString SubkeyPath(const WideString& path, const WideString& subkey);

class RegistryKey {
public:
    // The key at HKLM\`path`; none when it does not exist.
    static std::optional<RegistryKey> Open(const WideString& path, bool write = false);
    // The key, made (with the keys above it) when missing; `created` says whether it was.
    static RegistryKey Create(const WideString& path, bool* created = nullptr);
    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&&) = delete;
    ~RegistryKey();

    std::optional<RegistryValue> Read(const WideString& name) const;
    void Write(const WideString& name, const RegistryValue& value) const;
    // A value that is not there is fine.
    void Delete(const WideString& name) const;
    std::vector<WideString> ValueNames() const;
    std::vector<WideString> SubkeyNames() const;

private:
    RegistryKey(HKEY key, const WideString& path) : key_(key), path_(path) {}
    // Each name the enumeration gives by index, until it has no more.
    std::vector<WideString> Names(const char* what,
                                  const std::function<LSTATUS(DWORD, LPWSTR, LPDWORD)>& enumerate) const;

    HKEY key_;
    WideString path_;
};

// Deletes the key with all below it; a missing one is fine.
void DeleteKeyTree(const WideString& path);
// Deletes the key if it holds neither values nor subkeys, then each key above it up to (not
// including) `stop` that is left empty the same way.
void DeleteEmptyKeys(const WideString& path, const WideString& stop);
