// The analysis window and its application to the transform's input.
#pragma once

#include <span>

#include "analysis/analyser_state.h"

// Symmetric Hann window of length 2048 with divisor 2047.
void BuildHannWindow(std::span<float, kSequenceLength> window);

// Scales the real part of each of the 2048 complex values; imaginary parts stay as they are.
void ApplyWindow(std::span<float, 2 * kSequenceLength> data,
                 std::span<const float, kSequenceLength> window);
