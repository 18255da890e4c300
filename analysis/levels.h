// Reduction of a smoothed spectrum to the integer levels of the spectrum record.
#pragma once

#include <cstdint>
#include <span>

#include "analysis/analyser_state.h"

constexpr int kBinLevelCount = 34;
constexpr int kBandLevelCount = 74;

// Even bins 0, 2, ..., 66.
void ReduceBinLevels(std::span<const float, kBinCount> smoothed,
                     std::span<int32_t, kBinLevelCount> levels);

// Bins 8, 17, 26, ..., 673: one every 9.109909 bins from 8.5333.
void ReduceBandLevels(std::span<const float, kBinCount> smoothed,
                      std::span<int32_t, kBandLevelCount> levels);
