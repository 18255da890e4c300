// Whether audio fits the 32-bit sizes of a RIFF or AIFF container, and how much it is.
#pragma once

#include <cstdint>
#include <string>

// Room left under the sizes for the header a writer puts before the samples (a PEAK chunk of
// 1024 channels is 8 KiB).
constexpr uint64_t kHeaderBytes = 64 * 1024;

// The bytes of `frames` frames; 0 when they would not fit in 64 bits.
uint64_t AudioBytes(uint64_t frames, uint64_t channels, uint64_t bytesPerSample);
// "4.5 GiB"
std::string Gibibytes(uint64_t bytes);
