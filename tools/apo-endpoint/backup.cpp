#include "tools/apo-endpoint/backup.h"

#include <algorithm>

#include "tools/common/tool_error.h"

namespace {

constexpr WCHAR kToolKey[] = WSTR("SOFTWARE\\VEDUDUZO\\apo-endpoint");
constexpr WCHAR kRegistered[] = WSTR("registered");
constexpr WCHAR kState[] = WSTR("state");
constexpr WCHAR kAdded[] = WSTR("added");
constexpr WCHAR kCreated[] = WSTR("created");
// The endpoint's subkeys that install writes in; a backup naming another is not ours.
const WideString kSubkeys[] = {kFxSubkey, kPropertiesSubkey};

bool KnownSubkey(const WideString& name) {
    return std::find(std::begin(kSubkeys), std::end(kSubkeys), name) != std::end(kSubkeys);
}

ToolError Damaged(const EndpointKeyName& endpoint, const std::string& why) {
    return ToolError("the backup " + KeyText(kMachineKeys, BackupKeyPath(endpoint)) + " is damaged (" + why +
                     "): nothing changed; put the endpoint's FxProperties right by hand and delete the backup");
}

// An absent list reads as empty; a value of another type is damage.
std::vector<WideString> ListValue(const RegistryKey& key, const WCHAR* name, const EndpointKeyName& endpoint) {
    std::optional<RegistryValue> value = key.Read(name);
    if (!value) return {};
    std::optional<std::vector<WideString>> items = ValueTextList(*value);
    if (!items) throw Damaged(endpoint, NarrowText(name) + " is not REG_MULTI_SZ");
    return *items;
}

}  // namespace

WideString FlowKeyPath(const std::string& flow) {
    return WSTR("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\") + WideText(flow);
}

WideString EndpointKeyPath(const EndpointKeyName& endpoint) {
    return SubkeyPath(FlowKeyPath(endpoint.flow), WideText(endpoint.guid));
}

WideString BackupKeyPath(const EndpointKeyName& endpoint) {
    return SubkeyPath(SubkeyPath(kToolKey, WideText(endpoint.flow)), WideText(endpoint.guid));
}

std::optional<Backup> ReadBackup(const EndpointKeyName& endpoint) {
    std::optional<RegistryKey> key = RegistryKey::Open(kMachineKeys, BackupKeyPath(endpoint));
    if (!key) return std::nullopt;
    Backup backup;
    // A run killed between making the key and writing its state: nothing else was written yet.
    if (key->ValueNames().empty() && key->SubkeyNames().empty()) return Backup{kRemoving, {}, {}};
    std::optional<RegistryValue> state = key->Read(kState);
    std::optional<WideString> stateText = state ? ValueText(*state) : std::nullopt;
    if (!stateText || (*stateText != kInstalling && *stateText != kInstalled && *stateText != kRemoving))
        throw Damaged(endpoint, "no state it knows");
    backup.state = *stateText;
    for (const WideString& item : ListValue(*key, kAdded, endpoint)) {
        size_t slash = item.find(WSTR('\\'));
        if (slash == WideString::npos || !KnownSubkey(item.substr(0, slash)))
            throw Damaged(endpoint, "an added value outside FxProperties and Properties");
        backup.originals.push_back({item.substr(0, slash), item.substr(slash + 1), std::nullopt});
    }
    backup.createdSubkeys = ListValue(*key, kCreated, endpoint);
    for (const WideString& subkey : backup.createdSubkeys)
        if (!KnownSubkey(subkey)) throw Damaged(endpoint, "a created key other than FxProperties and Properties");
    for (const WideString& subkey : key->SubkeyNames()) {
        if (!KnownSubkey(subkey)) throw Damaged(endpoint, "a subkey other than FxProperties and Properties");
        std::optional<RegistryKey> saved = RegistryKey::Open(kMachineKeys, SubkeyPath(BackupKeyPath(endpoint), subkey));
        if (!saved) continue;
        for (const WideString& name : saved->ValueNames())
            backup.originals.push_back({subkey, name, saved->Read(name)});
    }
    // One that is being written or deleted may hold part of its values: a run cut short while
    // writing it had changed nothing yet, and one cut short while deleting it had put them back.
    if (backup.originals.empty() && backup.state == kInstalled) throw Damaged(endpoint, "it holds no value");
    return backup;
}

void WriteBackup(const EndpointKeyName& endpoint, const Backup& backup) {
    WideString path = BackupKeyPath(endpoint);
    try {
        RegistryKey key = RegistryKey::Create(kMachineKeys, path);
        key.Write(kState, TextValue(backup.state));
        std::vector<WideString> added;
        for (const EndpointValue& original : backup.originals) {
            if (!original.value) {
                added.push_back(SubkeyPath(original.subkey, original.name));
                continue;
            }
            RegistryKey::Create(kMachineKeys, SubkeyPath(path, original.subkey)).Write(original.name, *original.value);
        }
        key.Write(kAdded, TextListValue(added));
        key.Write(kCreated, TextListValue(backup.createdSubkeys));
    } catch (const ToolError&) {
        DeleteBackup(endpoint);
        throw;
    }
}

void SetBackupState(const EndpointKeyName& endpoint, const WideString& state) {
    RegistryKey::Create(kMachineKeys, BackupKeyPath(endpoint)).Write(kState, TextValue(state));
}

void DeleteBackup(const EndpointKeyName& endpoint) {
    WideString path = BackupKeyPath(endpoint);
    DeleteKeyTree(kMachineKeys, path);
    // Up to SOFTWARE: the tool's own keys go when no endpoint's backup is left in them.
    DeleteEmptyKeys(kMachineKeys, path, WSTR("SOFTWARE"));
}

std::optional<std::vector<WideString>> ReadRegistrationRecord() {
    std::optional<RegistryKey> key = RegistryKey::Open(kMachineKeys, kToolKey);
    std::optional<RegistryValue> value = key ? key->Read(kRegistered) : std::nullopt;
    if (!value) return std::nullopt;
    std::optional<std::vector<WideString>> created = ValueTextList(*value);
    if (!created)
        throw ToolError("the record " + KeyText(kMachineKeys, kToolKey) +
                        " \"registered\" is damaged (not REG_MULTI_SZ): nothing changed; delete the value");
    return created;
}

void WriteRegistrationRecord(const std::vector<WideString>& created) {
    std::vector<WideString> record = ReadRegistrationRecord().value_or(std::vector<WideString>{});
    // A registration cut short and made again: the keys the first one found absent stay listed.
    for (const WideString& key : created)
        if (std::find(record.begin(), record.end(), key) == record.end()) record.push_back(key);
    RegistryKey::Create(kMachineKeys, kToolKey).Write(kRegistered, TextListValue(record));
}

void DeleteRegistrationRecord() {
    if (std::optional<RegistryKey> key = RegistryKey::Open(kMachineKeys, kToolKey, KEY_READ | KEY_SET_VALUE))
        key->Delete(kRegistered);
    DeleteEmptyKeys(kMachineKeys, kToolKey, WSTR("SOFTWARE"));
}
