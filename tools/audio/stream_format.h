// The samples of a stream as the host knows them, what they take in a file, and the platform's
// records that describe them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/apo.h"

struct StreamFormat {
    UINT32 channels;
    UINT32 rate;
    WORD bitsPerSample;  // 8, 16, 24 or 32 for PCM; 32 or 64 for float
    bool isFloat;
};

// 32-bit float, the only samples the effect takes.
StreamFormat FloatFormat(UINT32 channels, UINT32 rate);

// Plain WAVEFORMATEX for one or two channels of 8 or 16-bit PCM or of float, as the platform
// writes them; WAVEFORMATEXTENSIBLE otherwise. ToolError when a field cannot hold the value.
WAVEFORMATEXTENSIBLE ToWaveFormat(const StreamFormat& format);

// "48000 Hz, 2 ch, 32-bit float"
std::string DescribeFormat(const UNCOMPRESSEDAUDIOFORMAT& format);

// "1.250 s": `frames` frames at `rate` frames per second.
std::string AudioSecondsText(uint64_t frames, UINT32 rate);

// Room left under a RIFF or AIFF container's 32-bit sizes for the header a writer puts before the
// samples (a PEAK chunk of 1024 channels is 8 KiB).
constexpr uint64_t kHeaderBytes = 64 * 1024;
// The bytes of `frames` frames; 0 when they would not fit in 64 bits.
uint64_t AudioBytes(uint64_t frames, uint64_t channels, uint64_t bytesPerSample);
// "4.5 GiB"
std::string Gibibytes(uint64_t bytes);

// True when the format is `channels` channels of 32-bit float at `rate` frames per second.
bool IsFloatStream(const UNCOMPRESSEDAUDIOFORMAT& format, UINT32 channels, UINT32 rate);
