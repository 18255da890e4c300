// The processed audio, written with libsndfile in the format its file name's extension names.
#pragma once

#include <string>

#include "platform/types.h"
#include "tools/apo-host/pending_file.h"

struct sf_private_tag;

class AudioSink {
public:
    // HostError for an extension libsndfile has no format for, or a folder that cannot be written.
    AudioSink(const std::string& path, UINT32 rate, UINT32 channels);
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
