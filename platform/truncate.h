// Float-to-integer truncation as the x86 truncating conversion does it: toward zero, and NaN or
// any value outside the 32-bit range gives 0x80000000. Defined for every input, unlike a C++ cast.
#pragma once

#include <cstdint>

inline int32_t TruncateToInt32(float value) {
    // Both bounds are exact floats; the comparisons are false for NaN.
    if (value >= -2147483648.0f && value < 2147483648.0f) return static_cast<int32_t>(value);
    return INT32_MIN;
}
