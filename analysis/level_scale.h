// The scale of the record's levels: each bin's dB value is clamped to 0..100 and held as a peak at
// 1.35 times that value, falling by 30 % a pass after it, so that levels run from 0 to 135.
#pragma once

constexpr float kDbFloor = 0.0f;      // a scaled bin magnitude of 1 or less
constexpr float kDbCeiling = 100.0f;  // a scaled bin magnitude of 10^5 or more
constexpr float kDecayFactor = 0.7f;
constexpr float kPeakFactor = 1.35f;
static_assert(double(kDecayFactor) == 0.699999988079071);
static_assert(double(kPeakFactor) == 1.350000023841858);

constexpr int kTopLevel = 135;  // trunc(100 · 1.35)
static_assert(int(float(double(kDbCeiling) * double(kPeakFactor))) == kTopLevel);
