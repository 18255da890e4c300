// What install keeps of an endpoint before it changes it, in a key of the tool's own in the
// 64-bit view, HKLM\SOFTWARE\VEDUDUZO\apo-endpoint\{Capture|Render}\{GUID}:
//   "state"    REG_SZ "installing" until every value is written and read back, then "installed";
//              "removing" while remove puts them back. Found in any but "installed", a run was cut
//              short, and the next one puts back what the backup holds.
//   "added"    REG_MULTI_SZ "SUBKEY\NAME" of each value install added (there was none).
//   "created"  REG_MULTI_SZ the endpoint's subkeys install made (FxProperties).
//   a subkey per endpoint subkey (FxProperties, Properties) with each value install replaced, its
//   original type and bytes.
// The record the effect publishes in Properties is kept as install found it (among "added" when
// there was none), though install does not write it, so that remove leaves it as found.
// And in HKLM\SOFTWARE\VEDUDUZO\apo-endpoint itself, while the class is registered by apo-endpoint,
//   "registered" REG_MULTI_SZ the class's keys that its registration created (under HKCR, in the
//   tool's own view), written before it registers, so that the keys go at the end whatever
//   becomes of the module or of a run cut short.
#pragma once

#include <optional>
#include <vector>

#include "tools/apo-endpoint/value_changes.h"
#include "tools/endpoint/endpoint_id.h"

struct Backup {
    WideString state;
    // Each value as it was: none for one that install added.
    std::vector<EndpointValue> originals;
    std::vector<WideString> createdSubkeys;
};

inline constexpr WCHAR kInstalling[] = WSTR("installing");
inline constexpr WCHAR kInstalled[] = WSTR("installed");
inline constexpr WCHAR kRemoving[] = WSTR("removing");

// The key of every endpoint of a flow ("Render", "Capture"), the endpoint's key and its backup's,
// under HKLM (kMachineKeys).
WideString FlowKeyPath(const std::string& flow);
WideString EndpointKeyPath(const EndpointKeyName& endpoint);
WideString BackupKeyPath(const EndpointKeyName& endpoint);

// None when there is no backup; ToolError "the backup ... is damaged" when it is not one that
// install writes, with nothing changed.
std::optional<Backup> ReadBackup(const EndpointKeyName& endpoint);
// The whole backup, or (when a write fails) none of it.
void WriteBackup(const EndpointKeyName& endpoint, const Backup& backup);
void SetBackupState(const EndpointKeyName& endpoint, const WideString& state);
// The backup, and the tool's keys above it that it leaves empty.
void DeleteBackup(const EndpointKeyName& endpoint);

// The record of the class's registration; none when apo-endpoint has not registered the class.
// ToolError "damaged" when it is not a list.
std::optional<std::vector<WideString>> ReadRegistrationRecord();
// Adds `created` to the record (made when missing).
void WriteRegistrationRecord(const std::vector<WideString>& created);
// The record, and the tool's keys that it leaves empty.
void DeleteRegistrationRecord();
