// The processed audio, written with libsndfile in the format its file name's extension names.
#pragma once

#include <string>

#include "platform/types.h"
#include "tools/apo-host/pending_file.h"

struct sf_private_tag;

// The libsndfile format for the file name's extension, with the most faithful encoding it takes:
// float keeps every sample exact. `frames` is the length to be written, 0 when not known. A WAV
// that would outgrow its 32-bit sizes, or might, is RF64; AIFF and AU, which have no such
// variant, refuse. HostError when no format fits.
int AudioFileFormat(const std::string& path, UINT32 rate, UINT32 channels, uint64_t frames);

class AudioSink {
public:
    // `frames` as AudioFileFormat takes it. HostError when no format fits, or the file cannot be
    // written.
    AudioSink(const std::string& path, UINT32 rate, UINT32 channels, uint64_t frames);
    AudioSink(const AudioSink&) = delete;
    AudioSink& operator=(const AudioSink&) = delete;
    ~AudioSink();

    const std::string& Target() const { return file_.Target(); }
    void Write(const float* samples, size_t frames);
    // Completes the file and puts it in place.
    void Finish();

private:
    PendingFile file_;
    sf_private_tag* sound_ = nullptr;
};
