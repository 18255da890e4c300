#include "tools/apo-host/sample_peak.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kMagnitude = 0x7FFFFFFFu;
constexpr uint32_t kInfinity = 0x7F800000u;  // above it: NaN

}  // namespace

float PeakOf(const float* samples, size_t count, float peak) {
    uint32_t top = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &samples[i], sizeof(bits));
        bits &= kMagnitude;
        bits = bits > kInfinity ? 0 : bits;
        top = bits > top ? bits : top;
    }
    float largest;
    std::memcpy(&largest, &top, sizeof(largest));
    return largest > peak ? largest : peak;
}
