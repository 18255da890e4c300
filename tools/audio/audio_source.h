// Where the host's audio comes from: a file (any that libsndfile reads on Linux, a WAV of 16-,
// 24- or 32-bit integers or 32-bit floats read through mmio on Windows), or a generated sweep.
#pragma once

#include <memory>
#include <string>

#include "tools/audio/stream_format.h"

class AudioSource {
public:
    virtual ~AudioSource() = default;
    // The samples' own format, as the host offers it to the effect.
    virtual StreamFormat Format() const = 0;
    // The length the source declares; 0 when it does not say (a stream, a header of unknown length).
    virtual uint64_t Frames() const = 0;
    virtual std::string Description() const = 0;
    // Up to `frames` interleaved frames, converted to 32-bit float; 0 at the end. ToolError when
    // the source ends before the length it declares.
    virtual size_t Read(float* samples, size_t frames) = 0;
};

// The files OpenAudioFile takes, as the help says.
extern const char* const kAudioFileForms;

// A file, or on Linux a pipe or device read as a stream. ToolError when it cannot be read or is
// of a format the platform's reader does not take, or when a file holds no audio.
std::unique_ptr<AudioSource> OpenAudioFile(const std::string& path);

// The source's first `seconds` (at least a frame), or all of it when it is shorter.
std::unique_ptr<AudioSource> FirstSeconds(std::unique_ptr<AudioSource> source, double seconds);

// A logarithmic sine sweep from 20 Hz to 20 kHz at half of full scale, the same on every channel.
std::unique_ptr<AudioSource> MakeSweep(UINT32 rate, UINT32 channels, double seconds);
