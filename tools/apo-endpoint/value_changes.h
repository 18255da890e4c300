// Values set under an endpoint's key as one change: all of them, or, when a write or the read
// back fails, none (what was written put back, subkeys the change made deleted).
#pragma once

#include <optional>
#include <vector>

#include "tools/common/registry_key.h"

// Where apo-endpoint's keys live, the endpoints' and its backups': under HKEY_LOCAL_MACHINE,
// always in the 64-bit view (the endpoints' keys exist only there, and a 32-bit tool on 64-bit
// Windows must write them).
inline const RegistryRoot kMachineKeys{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, "HKLM",
                                       "run apo-endpoint elevated (as administrator), or give --take-ownership "
                                       "where the key grants administrators only read access"};

// The endpoint's subkeys that install writes in: the effects bound, and the store with the
// enhancements switch.
inline constexpr WCHAR kFxSubkey[] = WSTR("FxProperties");
inline constexpr WCHAR kPropertiesSubkey[] = WSTR("Properties");

// A value of a subkey of the endpoint's key (kFxSubkey, kPropertiesSubkey); none when absent.
struct EndpointValue {
    WideString subkey;
    WideString name;
    std::optional<RegistryValue> value;
};

// A value of a subkey of the endpoint's key as it was found, and as the change leaves it (none:
// deleted).
struct ValueChange {
    WideString subkey;
    WideString name;
    std::optional<RegistryValue> found;
    std::optional<RegistryValue> wanted;
};

// The value as it is now under `endpointKey`.
std::optional<RegistryValue> CurrentValue(const WideString& endpointKey, const EndpointValue& slot);

// Writes each wanted value that differs from the one found, then reads each back. ToolError, with
// every value as it was found, when one fails.
void ApplyValues(const WideString& endpointKey, const std::vector<ValueChange>& changes);
