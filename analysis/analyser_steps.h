// The analyser's scalar steps, written once for the literal pass and the fast one, so that both
// round alike: a stage's twiddle recurrence, one bin's decibels and one bin's smoothing.
//
// Every stored value is a float; every expression is evaluated in double and rounded where it
// is stored, written out as float(double(a) * b). sin, sqrt and log10 run in double on a float
// argument. The build keeps the compiler from contracting or reordering any of it
// (-ffp-contract=off, no fast-math).
#pragma once

#include <cmath>

#include "analysis/analyser.h"
#include "analysis/level_scale.h"

constexpr float kTwoPi = 6.2831854820251465f;  // 8·atan(1) in single precision
constexpr float kMagnitudeScale = 1.0f / 2048.0f;
constexpr float kMagnitudeFloor = 0.0001f;
static_assert(double(kMagnitudeFloor) == 9.999999747378752e-05);

// The twiddle factor of a butterfly stage, and the rotation that advances it from one butterfly
// column to the next.
struct Twiddle {
    float wr = 1.0f;
    float wi = 0.0f;
};
struct TwiddleRotation {
    float wpr;
    float wpi;
};

// The two sines of the stage whose butterflies span mmax floats; there is no other trigonometry.
// Out of line, so that every caller takes the library's sines and none the compiler's.
TwiddleRotation StageRotation(unsigned mmax, int sign);

inline Twiddle NextTwiddle(Twiddle w, TwiddleRotation r) {
    return {float(double(w.wr) * r.wpr - double(w.wi) * r.wpi + double(w.wr)),
            float(double(w.wi) * r.wpr + double(w.wr) * r.wpi + double(w.wi))};
}

// The dB value of one transform bin: scaled magnitude, floor, decibels, clamp. A NaN magnitude
// gives a NaN, since no clamp fires.
inline float BinDb(float re, float im) {
    const float p = float(double(re) * re + double(im) * im);
    float m = float(std::sqrt(double(p)));
    m = float(double(m) * double(kMagnitudeScale));
    if (m < kMagnitudeFloor) m = kMagnitudeFloor;
    float d = LinearToDb(m, 1.0f);
    if (d < kDbFloor) d = kDbFloor;
    if (d > kDbCeiling) d = kDbCeiling;
    return d;
}

// Peak hold with a geometric fall: the larger of the decayed old value and the boosted new one.
// A NaN new value loses, so the bin only decays.
inline float SmoothedBin(float smoothed, float current) {
    const float a = float(double(smoothed) * double(kDecayFactor));
    const float b = float(double(current) * double(kPeakFactor));
    return a < b ? b : a;
}
