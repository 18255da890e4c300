// Copies of property values for the callers of the layer's stores.
#pragma once

#include "platform/com.h"

namespace platform_linux {

constexpr HRESULT kBadVarType = HRESULT(0x80020008u);  // DISP_E_BADVARTYPE

// The value types the layer's stores keep.
bool IsStorableType(VARTYPE vt);

// A deep copy in task memory, which the caller frees with PropVariantClear. On failure the copy
// is left empty.
HRESULT CopyToTaskMemory(const PROPVARIANT& source, PROPVARIANT* copy);

}  // namespace platform_linux
