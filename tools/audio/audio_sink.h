// The processed audio. On Linux in the format its file name's extension names (see
// sndfile_format.h), written with libsndfile but for a float WAV, whose header the host writes
// itself; on Windows a 32-bit float WAV written through mmio. Both write a float WAV's format chunk
// alike: IEEE float with its extension's size for one or two channels, extensible for more.
#pragma once

#include <memory>
#include <string>

#include "platform/types.h"
#include "tools/files/pending_file.h"

// The files an AudioSink writes, as the help says.
extern const char* const kAudioSinkForms;

class AudioSink {
public:
    // `frames` is the length to be written, 0 when not known. ToolError when no format fits
    // (a WAV that would outgrow its sizes on Windows), or the file cannot be written.
    AudioSink(const std::string& path, UINT32 rate, UINT32 channels, uint64_t frames);
    AudioSink(const AudioSink&) = delete;
    AudioSink& operator=(const AudioSink&) = delete;
    ~AudioSink();

    const std::string& Target() const { return file_.Target(); }
    void Write(const float* samples, size_t frames);
    // Completes the file, for File() to be put in place.
    void Finish();
    PendingFile& File() { return file_; }

private:
    struct State;  // the platform's writer
    PendingFile file_;
    std::unique_ptr<State> state_;
};
