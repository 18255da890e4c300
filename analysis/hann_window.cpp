/*
 * Fills the window table from a cosine and multiplies the transform's real inputs by it. The table
 * must be built before the first ApplyWindow, since a zeroed one would silence every sample.
 */
#include "analysis/hann_window.h"

#include <cmath>

void BuildHannWindow(std::span<float, kSequenceLength> window) {
    const float q = float(std::atan(double(1.0f)));
    const float twoPi = float(double(q) * 8.0);
    for (int n = 0; n < kSequenceLength; ++n) {
        // Dividing by 2047 puts the last index on a full turn, so both ends of the window come to
        // 0.
        const float x = float(double(n) * double(twoPi) / 2047.0);
        const float c = float(std::cos(double(x)));
        window[n] = float(0.5 - 0.5 * double(c));
    }
}

void ApplyWindow(std::span<float, 2 * kSequenceLength> data,
                 std::span<const float, kSequenceLength> window) {
    for (int k = 0; k < kSequenceLength; ++k) data[2 * k] = float(double(data[2 * k]) * window[k]);
}
