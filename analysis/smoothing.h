// Peak hold with a geometric fall: each bin keeps the larger of its decayed old value and the
// boosted new one. A NaN new value loses, so that bin only decays.
#pragma once

#include <span>

#include "analysis/analyser_state.h"

void SmoothSpectrum(std::span<float, kBinCount> smoothed, std::span<const float, kBinCount> current);
