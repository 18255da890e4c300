// The file behind a published endpoint store: its name and its bytes.
#pragma once

#include <string>
#include <vector>

#include "platform/com.h"

namespace platform_linux {

// One property as the file keeps it: VT_EMPTY, VT_I4, VT_UI4, VT_LPWSTR (code units without the
// terminator) or VT_BLOB.
struct SharedValue {
    PROPERTYKEY key;
    VARTYPE vt;
    std::vector<BYTE> data;
};

// The file name for a device ID, or "" when the ID cannot name a file safely: only ASCII
// letters, digits and {}.-_ pass, and no leading dot.
std::string SharedStoreFileName(LPCWSTR deviceId);

// False for a type the file does not carry.
bool ToSharedValue(REFPROPERTYKEY key, REFPROPVARIANT value, SharedValue& out);
// A copy in task memory that the caller clears with PropVariantClear.
HRESULT ToPropVariant(const SharedValue& value, PROPVARIANT& out);

// The sizes a store file may have: from the file of no values to far above any store an
// endpoint carries, which keeps a damaged file from asking for gigabytes.
constexpr size_t kEmptyStoreBytes = 12;
constexpr size_t kMaxStoreBytes = 16u << 20;
std::vector<BYTE> EncodeSharedValues(const std::vector<SharedValue>& values);
bool DecodeSharedValues(const std::vector<BYTE>& bytes, std::vector<SharedValue>& values);

// The HRESULT of a failed file operation's errno.
HRESULT FromErrno(int error);

bool SameKey(REFPROPERTYKEY a, REFPROPERTYKEY b);

}  // namespace platform_linux
