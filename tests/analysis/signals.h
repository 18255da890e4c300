// Test sequences and a ready analyser state, shared by the analyser's tests.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "analysis/analyser.h"

using Sequence = std::array<float, kSequenceLength>;

inline Sequence ConstantSequence(float value) {
    Sequence samples;
    samples.fill(value);
    return samples;
}

// A sine that completes `cycles` whole periods in the 2048 samples.
inline Sequence SineSequence(double cycles, double amplitude) {
    Sequence samples;
    for (int k = 0; k < kSequenceLength; ++k)
        samples[k] = float(amplitude * std::sin(2.0 * std::numbers::pi * cycles * k / kSequenceLength));
    return samples;
}

// A state as Initialize leaves it: window built, smoothing at zero.
inline std::unique_ptr<AnalyserState> InitializedState() {
    auto state = std::make_unique<AnalyserState>();
    BuildHannWindow(state->fHannWindow);
    return state;
}
