// The store-file decoder over arbitrary bytes, as a reader meets a file that another process
// left. What it accepts encodes back to the same values, and each value it turns into a property
// value turns back into the bytes it came from.
#include <cstdlib>
#include <vector>

#include "platform/linux/shared_store_file.h"

namespace {

using platform_linux::SharedValue;

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Same(const SharedValue& a, const SharedValue& b) {
    return platform_linux::SameKey(a.key, b.key) && a.vt == b.vt && a.data == b.data;
}

// What the property value should carry back: an empty value nothing, text up to its first zero unit.
std::vector<BYTE> Expected(const SharedValue& value) {
    if (value.vt == VT_EMPTY) return {};
    if (value.vt != VT_LPWSTR) return value.data;
    size_t end = 0;
    while (end + 1 < value.data.size() && (value.data[end] | value.data[end + 1]) != 0) end += 2;
    return std::vector<BYTE>(value.data.begin(), value.data.begin() + end);
}

void Convert(const SharedValue& value) {
    PROPVARIANT variant;
    const HRESULT hr = platform_linux::ToPropVariant(value, variant);
    Check(hr == S_OK || hr == E_FAIL);
    if (hr != S_OK) {
        Check(variant.vt == VT_EMPTY);
        return;
    }
    Check(variant.vt == value.vt);
    SharedValue back;
    Check(platform_linux::ToSharedValue(value.key, variant, back));
    Check(back.vt == value.vt && back.data == Expected(value));
    PropVariantClear(&variant);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<BYTE> bytes(data, data + size);
    std::vector<SharedValue> values;
    if (!platform_linux::DecodeSharedValues(bytes, values)) return 0;
    std::vector<SharedValue> again;
    Check(platform_linux::DecodeSharedValues(platform_linux::EncodeSharedValues(values), again));
    Check(again.size() == values.size());
    for (size_t i = 0; i < values.size(); ++i) Check(Same(values[i], again[i]));
    for (const SharedValue& value : values) Convert(value);
    return 0;
}
