/*
 * Updates a smoothed spectrum in place from the latest dB values, so the caller must keep the
 * array between passes for the decay to work.
 */
#include "analysis/smoothing.h"

namespace {

constexpr float kDecayFactor = 0.7f;
constexpr float kPeakFactor = 1.35f;
static_assert(double(kDecayFactor) == 0.699999988079071);
static_assert(double(kPeakFactor) == 1.350000023841858);

}  // namespace

void SmoothSpectrum(std::span<float, kBinCount> smoothed, std::span<const float, kBinCount> current) {
    for (int i = 0; i < kBinCount; ++i) {
        const float a = float(double(smoothed[i]) * double(kDecayFactor));
        smoothed[i] = a;
        const float b = float(double(current[i]) * double(kPeakFactor));
        // A 100 dB bin is stored as 135; on the next pass it falls to about 94.5 unless the new
        // value exceeds about 70 dB.
        if (a < b) smoothed[i] = b;
    }
}
