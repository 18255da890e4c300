// What of a run's audio no spectrum holds: a clip shorter than one analysis period, or the tail
// after the last pass. The summary and the picture say it in the same words.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

// Empty when every frame up to `frames` lies in a spectrum; `analysedFrames` is the audio
// position of the last spectrum (0 for none).
std::string UnanalysedAudioText(size_t spectra, uint64_t analysedFrames, uint64_t frames, UINT32 rate);
