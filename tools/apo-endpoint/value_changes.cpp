/*
 * Changes a group of values under one endpoint key so that they take effect together or are rolled
 * back. ApplyValues first records the present state of every slot, writes those that differ, and
 * then reads all of them back. A ToolError on the way restores the recorded values and removes
 * subkeys that were created and are empty again. An absent value is an empty optional throughout,
 * so a deletion is compared, applied and undone like a write.
 */
#include "tools/apo-endpoint/value_changes.h"

#include "tools/common/tool_error.h"

namespace {

void SetValue(const WideString& endpointKey, const EndpointValue& slot, std::vector<WideString>& createdKeys) {
    WideString path = SubkeyPath(endpointKey, slot.subkey);
    if (!slot.value) {
        // Opened rather than created, so that deleting a value from a missing subkey does not make
        // that subkey.
        if (std::optional<RegistryKey> key = RegistryKey::Open(path, true)) key->Delete(slot.name);
        return;
    }
    bool created = false;
    RegistryKey key = RegistryKey::Create(path, &created);
    // Recorded before the write, so that the undo still finds the new key when the write fails.
    if (created) createdKeys.push_back(path);
    key.Write(slot.name, *slot.value);
}

}  // namespace

std::optional<RegistryValue> CurrentValue(const WideString& endpointKey, const EndpointValue& slot) {
    std::optional<RegistryKey> key = RegistryKey::Open(SubkeyPath(endpointKey, slot.subkey));
    return key ? key->Read(slot.name) : std::nullopt;
}

void ApplyValues(const WideString& endpointKey, const std::vector<EndpointValue>& values) {
    std::vector<EndpointValue> before;
    for (const EndpointValue& slot : values)
        before.push_back({slot.subkey, slot.name, CurrentValue(endpointKey, slot)});
    std::vector<WideString> createdKeys;
    size_t written = 0;
    try {
        // Only what differs is written, so that a change already made, or a value put back as it
        // is, never meets a write that could fail.
        for (; written < values.size(); ++written)
            if (before[written].value != values[written].value) SetValue(endpointKey, values[written], createdKeys);
        for (const EndpointValue& slot : values)
            if (CurrentValue(endpointKey, slot) != slot.value)
                throw ToolError("the value " + NarrowText(slot.name) + " of " +
                                KeyText(SubkeyPath(endpointKey, slot.subkey)) + " reads back other than written");
    } catch (const ToolError& failure) {
        // The one that failed may have been half done: it is put back too.
        try {
            std::vector<WideString> unused;
            // If the write at index 2 of 4 fails, indexes 0 to 2 are restored and 3 was never
            // touched. After a failed read back `written` is 4, and the size check keeps the index
            // in range.
            for (size_t i = 0; i < values.size() && i <= written; ++i)
                if (before[i].value != values[i].value) SetValue(endpointKey, before[i], unused);
            // Comes after the values are restored, since only then can a created key be empty; one
            // that holds anything else stays.
            for (const WideString& path : createdKeys) DeleteEmptyKeys(path, endpointKey);
        } catch (const ToolError& undo) {
            throw ToolError(std::string(failure.what()) + "; putting back what was written failed too: " + undo.what());
        }
        throw;
    }
}
