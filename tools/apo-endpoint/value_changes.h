// Values set under an endpoint's key as one change: all of them, or, when a write or the read
// back fails, none (what was written put back, subkeys the change made deleted).
#pragma once

#include <optional>
#include <vector>

#include "tools/apo-endpoint/registry_access.h"

// The endpoint's subkeys that install writes in: the effects bound, and the store with the
// enhancements switch.
inline constexpr WCHAR kFxSubkey[] = WSTR("FxProperties");
inline constexpr WCHAR kPropertiesSubkey[] = WSTR("Properties");

// A value of a subkey of the endpoint's key (kFxSubkey, kPropertiesSubkey); none to delete it.
struct EndpointValue {
    WideString subkey;
    WideString name;
    std::optional<RegistryValue> value;
};

// The value as it is now under `endpointKey`.
std::optional<RegistryValue> CurrentValue(const WideString& endpointKey, const EndpointValue& slot);

// Sets every value, then reads each back. ToolError, with everything as it was before, when one
// fails.
void ApplyValues(const WideString& endpointKey, const std::vector<EndpointValue>& values);
