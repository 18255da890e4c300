// One sequence of 2048 samples through window, transform and dB into a smoothed spectrum.
#pragma once

#include <span>

#include "analysis/analyser_state.h"

// Uses the state's window, transform buffer and dB scratch; updates smoothed.
void AnalyseSequence(AnalyserState& state, std::span<const float, kSequenceLength> samples,
                     std::span<float, kBinCount> smoothed);
