/*
 * Turns the first 1024 complex transform values into decibels, scaling each magnitude by 1/2048
 * before the logarithm and limiting the result afterwards.
 */
#include "analysis/decibels.h"

#include <cmath>

namespace {

constexpr float kMagnitudeScale = 1.0f / 2048.0f;
constexpr float kMagnitudeFloor = 0.0001f;
constexpr float kDbMin = 0.0f;
constexpr float kDbMax = 100.0f;
static_assert(double(kMagnitudeFloor) == 9.999999747378752e-05);

}  // namespace

float LinearToDb(float value, float reference) {
    const float r = float(double(value) / double(reference));
    const float l = float(std::log10(double(r)));
    return float(20.0 * double(l));
}

void MagnitudesToDb(std::span<const float, 2 * kSequenceLength> data,
                    std::span<float, kBinCount> out) {
    for (int k = 0; k < kBinCount; ++k) {
        const float re = data[2 * k];
        const float im = data[2 * k + 1];
        const float p = float(double(re) * re + double(im) * im);
        float m = float(std::sqrt(double(p)));
        // A magnitude of 20480 scales to 10 and so gives 20 dB; 2048 or less ends at 0 dB.
        m = float(double(m) * double(kMagnitudeScale));
        // Keeps zero away from log10: a silent bin becomes 0.0001, about -80 dB, which the lower
        // clamp then raises to 0.
        if (m < kMagnitudeFloor) m = kMagnitudeFloor;
        float d = LinearToDb(m, 1.0f);
        if (d < kDbMin) d = kDbMin;
        if (d > kDbMax) d = kDbMax;
        out[k] = d;
    }
}
