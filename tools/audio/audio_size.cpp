/*
 * Works out the size of audio in bytes, with a check for overflow, and words it.
 */
#include "tools/audio/audio_size.h"

#include <cstdio>

uint64_t AudioBytes(uint64_t frames, uint64_t channels, uint64_t bytesPerSample) {
    uint64_t bytes = frames * channels * bytesPerSample;
    // Dividing back gives the frames again only if the product did not wrap.
    return frames > 0 && bytes / channels / bytesPerSample == frames ? bytes : 0;
}

std::string Gibibytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f GiB", double(bytes) / double(1ull << 30));
    return text;
}
