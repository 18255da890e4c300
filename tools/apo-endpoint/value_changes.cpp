#include "tools/apo-endpoint/value_changes.h"

#include "tools/common/tool_error.h"

namespace {

void SetValue(const WideString& endpointKey, const WideString& subkey, const WideString& name,
              const std::optional<RegistryValue>& value, std::vector<WideString>& createdKeys) {
    WideString path = SubkeyPath(endpointKey, subkey);
    if (!value) {
        if (std::optional<RegistryKey> key = RegistryKey::Open(kMachineKeys, path, KEY_READ | KEY_SET_VALUE))
            key->Delete(name);
        return;
    }
    bool created = false;
    RegistryKey key = RegistryKey::Create(kMachineKeys, path, &created);
    if (created) createdKeys.push_back(path);
    key.Write(name, *value);
}

}  // namespace

std::optional<RegistryValue> CurrentValue(const WideString& endpointKey, const EndpointValue& slot) {
    std::optional<RegistryKey> key = RegistryKey::Open(kMachineKeys, SubkeyPath(endpointKey, slot.subkey));
    return key ? key->Read(slot.name) : std::nullopt;
}

void ApplyValues(const WideString& endpointKey, const std::vector<ValueChange>& changes) {
    std::vector<WideString> createdKeys;
    size_t written = 0;
    try {
        // Only what differs is written, so that a change already made, or a value put back as it
        // is, never meets a write that could fail.
        for (; written < changes.size(); ++written) {
            const ValueChange& change = changes[written];
            if (change.found != change.wanted)
                SetValue(endpointKey, change.subkey, change.name, change.wanted, createdKeys);
        }
        for (const ValueChange& change : changes)
            if (CurrentValue(endpointKey, {change.subkey, change.name, std::nullopt}) != change.wanted)
                throw ToolError("the value " + NarrowText(change.name) + " of " +
                                KeyText(kMachineKeys, SubkeyPath(endpointKey, change.subkey)) +
                                " reads back other than written");
    } catch (const ToolError& failure) {
        // The one that failed may have been half done: it is put back too.
        try {
            std::vector<WideString> unused;
            for (size_t i = 0; i < changes.size() && i <= written; ++i)
                if (changes[i].found != changes[i].wanted)
                    SetValue(endpointKey, changes[i].subkey, changes[i].name, changes[i].found, unused);
            for (const WideString& path : createdKeys) DeleteEmptyKeys(kMachineKeys, path, endpointKey);
        } catch (const ToolError& undo) {
            throw ToolError(std::string(failure.what()) + "; putting back what was written failed too: " + undo.what());
        }
        throw;
    }
}
