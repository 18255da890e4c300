// Bin magnitudes in decibels, clamped to the analyser's 0 to 100 dB range.
#pragma once

#include <span>

#include "analysis/analyser_state.h"

// 20·log10(value / reference).
float LinearToDb(float value, float reference);

// out[k] for complex bins 0..1023 of data. A NaN magnitude gives a NaN, since no clamp fires.
void MagnitudesToDb(std::span<const float, 2 * kSequenceLength> data,
                    std::span<float, kBinCount> out);
