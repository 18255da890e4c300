#include "tools/apo-host/sample_peak.h"

#include <cstdint>
#include <cstring>

namespace {

// A magnitude's bits compare as the floats do, and as signed integers, which vectorize on every
// x86 (an unsigned maximum has no SSE2 instruction).
constexpr int32_t kMagnitude = 0x7FFFFFFF;
constexpr int32_t kInfinity = 0x7F800000;  // above it: NaN

}  // namespace

float PeakOf(const float* samples, size_t count, float peak) {
    int32_t top = 0;
    for (size_t i = 0; i < count; ++i) {
        int32_t bits;
        std::memcpy(&bits, &samples[i], sizeof(bits));
        bits &= kMagnitude;
        bits = bits > kInfinity ? 0 : bits;
        top = bits > top ? bits : top;
    }
    float largest;
    std::memcpy(&largest, &top, sizeof(largest));
    return largest > peak ? largest : peak;
}
