/*
 * Reads audio files through libsndfile and hands their samples out as interleaved float.
 * OpenAudioFile checks the path, opens it and passes the handle and its parsed header to a
 * FileSource, which closes the handle when destroyed. Format and Frames answer from that header,
 * while Read moves the file position on, so a source is read once from front to back.
 */
#include <sndfile.h>

#include <filesystem>
#include <system_error>

#include "tools/apo-host/audio_source.h"
#include "tools/apo-host/host_error.h"

namespace {

// The samples as the file stores them; coded formats (Vorbis, Opus, ...) decode to float.
StreamFormat OwnFormat(const SF_INFO& info) {
    StreamFormat format = FloatFormat(UINT32(info.channels), UINT32(info.samplerate));
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        format = StreamFormat{format.channels, format.rate, 8, false};
        break;
    case SF_FORMAT_PCM_16:
        format = StreamFormat{format.channels, format.rate, 16, false};
        break;
    case SF_FORMAT_PCM_24:
        format = StreamFormat{format.channels, format.rate, 24, false};
        break;
    case SF_FORMAT_PCM_32:
        format = StreamFormat{format.channels, format.rate, 32, false};
        break;
    case SF_FORMAT_DOUBLE:
        // Still float; just the width differs from the default.
        format.bitsPerSample = 64;
        break;
    default:
        break;
    }
    return format;
}

class FileSource final : public AudioSource {
public:
    FileSource(std::string path, SNDFILE* file, const SF_INFO& info) : path_(std::move(path)), file_(file), info_(info) {}
    ~FileSource() override { sf_close(file_); }

    StreamFormat Format() const override { return OwnFormat(info_); }
    uint64_t Frames() const override { return uint64_t(info_.frames); }
    std::string Description() const override { return path_; }
    size_t Read(float* samples, size_t frames) override {
        // Counted in frames: the buffer must hold frames * channels floats.
        sf_count_t got = sf_readf_float(file_, samples, sf_count_t(frames));
        // Fewer frames than asked for can be a normal end, so the error state decides.
        if (got < sf_count_t(frames) && sf_error(file_) != SF_ERR_NO_ERROR)
            throw HostError("cannot read " + path_ + ": " + sf_strerror(file_));
        return size_t(got);
    }

private:
    std::string path_;
    SNDFILE* file_;
    SF_INFO info_;
};

}  // namespace

std::unique_ptr<AudioSource> OpenAudioFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) throw HostError("cannot read " + path + ": no such file");
    // With an error code file_size returns its largest value on failure, so that case goes on to
    // sf_open.
    if (std::filesystem::file_size(path, error) == 0) throw HostError("cannot read " + path + ": the file is empty");
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // There is no handle to ask, and a null one gives the error of the last failed open.
    if (!file) throw HostError("cannot read " + path + ": " + sf_strerror(nullptr));
    if (info.frames <= 0) {
        // No FileSource owns the handle yet.
        sf_close(file);
        throw HostError("cannot read " + path + ": it holds no audio frames");
    }
    return std::make_unique<FileSource>(path, file, info);
}
