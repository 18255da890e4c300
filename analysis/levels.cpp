/*
 * Picks single bins out of a smoothed spectrum and truncates their values to integer levels; bins
 * between the chosen ones are skipped, not averaged.
 */
#include "analysis/levels.h"

#include "platform/truncate.h"

namespace {

constexpr float kFirstBandPosition = 8.5333f;
constexpr float kBandPositionStep = 9.109909f;
static_assert(double(kFirstBandPosition) == 8.533300399780273);
static_assert(double(kBandPositionStep) == 9.109909057617188);

}  // namespace

void ReduceBinLevels(std::span<const float, kBinCount> smoothed,
                     std::span<int32_t, kBinLevelCount> levels) {
    for (int i = 0; i < kBinLevelCount; ++i) levels[i] = TruncateToInt32(smoothed[2 * i]);
}

void ReduceBandLevels(std::span<const float, kBinCount> smoothed,
                      std::span<int32_t, kBandLevelCount> levels) {
    // Each position is the previous one plus the step, rounded to single precision.
    float p = kFirstBandPosition;
    for (int i = 0; i < kBandLevelCount; ++i) {
        // Truncates twice, position to bin and value to level: positions 8.53, 17.64 and 26.75
        // read bins 8, 17 and 26. The last, about 673.56, stays well inside the 1024 bins.
        levels[i] = TruncateToInt32(smoothed[TruncateToInt32(p)]);
        // The rounding carries from step to step, so computing i times the step instead could give
        // slightly different positions.
        p = float(double(p) + double(kBandPositionStep));
    }
}
