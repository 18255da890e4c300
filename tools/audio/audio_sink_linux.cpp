#include "tools/audio/audio_sink.h"

#include <sndfile.h>
#include <strings.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "tools/audio/sndfile_format.h"
#include "tools/audio/stream_format.h"
#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"

namespace {

// Extensions people use that libsndfile lists under another name.
const char* ListedExtension(const std::string& extension) {
    if (strcasecmp(extension.c_str(), "ogg") == 0) return "oga";
    if (strcasecmp(extension.c_str(), "aif") == 0) return "aiff";
    return extension.c_str();
}

// Containers whose sizes are 32-bit fields: past them the sizes would wrap.
bool HasThirtyTwoBitSizes(int major) {
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_AIFF || major == SF_FORMAT_AU;
}

uint64_t BytesPerSample(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    default:
        return 4;
    }
}

// libsndfile words a failed system call "System error : WHY."; the tools say WHY alone, as for
// their other files.
std::string SoundError(SNDFILE* sound) {
    std::string text = sf_strerror(sound);
    const std::string prefix = "System error : ";
    if (sf_error(sound) == SF_ERR_SYSTEM && text.rfind(prefix, 0) == 0 && text.back() == '.')
        return text.substr(prefix.size(), text.size() - prefix.size() - 1);
    return text;
}

// Bytes laid one after another into a header of a size known beforehand.
class HeaderBytes {
public:
    explicit HeaderBytes(size_t size) : bytes_(size) {}
    void Put(const void* data, size_t size) {
        std::memcpy(bytes_.data() + at_, data, size);
        at_ += size;
    }
    void PutChunkHead(const char (&id)[5], uint32_t size) {
        Put(id, 4);
        Put(&size, sizeof(size));
    }
    std::vector<uint8_t> Bytes() && { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

// The head of a float WAV of `frames` frames: its format chunk the wave format the Windows build
// writes, with the size of its extension (cbSize), and a fact chunk with the length in frames.
std::vector<uint8_t> FloatWavHeader(UINT32 rate, UINT32 channels, uint64_t frames) {
    static_assert(std::endian::native == std::endian::little, "the records and sizes are written as they lie");
    const WAVEFORMATEXTENSIBLE wave = ToWaveFormat(FloatFormat(channels, rate));
    const uint32_t formatBytes = uint32_t(sizeof(WAVEFORMATEX) + wave.Format.cbSize);
    const uint32_t dataBytes = uint32_t(AudioBytes(frames, channels, sizeof(float)));
    const uint32_t frameCount = uint32_t(frames);
    const uint32_t chunks = 4 + (8 + formatBytes) + (8 + 4) + 8;
    HeaderBytes header(8 + chunks);
    header.PutChunkHead("RIFF", chunks + dataBytes);
    header.Put("WAVE", 4);
    header.PutChunkHead("fmt ", formatBytes);
    header.Put(&wave, formatBytes);
    header.PutChunkHead("fact", sizeof(frameCount));
    header.Put(&frameCount, sizeof(frameCount));
    header.PutChunkHead("data", dataBytes);
    return std::move(header).Bytes();
}

}  // namespace

int AudioFileFormat(const std::string& path, UINT32 rate, UINT32 channels, uint64_t frames) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    const char* wanted = ListedExtension(extension);
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO major{};
        major.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof(major));
        if (strcasecmp(major.extension, wanted) != 0) continue;
        for (int subtype :
             {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_VORBIS, SF_FORMAT_MPEG_LAYER_III}) {
            SF_INFO info{};
            info.samplerate = int(rate);
            info.channels = int(channels);
            info.format = major.format | subtype;
            if (!sf_format_check(&info)) continue;
            if (!HasThirtyTwoBitSizes(major.format)) return info.format;
            // A length that does not fit, or that is not known (a stream), needs 64-bit sizes.
            uint64_t bytes = AudioBytes(frames, channels, BytesPerSample(subtype));
            if (bytes > 0 && bytes <= 0xFFFFFFFFull - kHeaderBytes) return info.format;
            if (major.format == SF_FORMAT_WAV || major.format == SF_FORMAT_WAVEX) return SF_FORMAT_RF64 | subtype;
            throw CannotWrite(
                path, std::string(major.name) + " holds at most 4 GiB of audio, " +
                          (frames > 0 ? "this run makes " + Gibibytes(bytes) : "and the input's length is not known") +
                          " (.wav, .w64 or .caf hold more)");
        }
    }
    throw CannotWrite(path, "libsndfile has no format for the extension \"" + PathText(extension) + "\" that takes " +
                                std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz");
}

// libsndfile writes a float WAV's format chunk without the size of its extension, which the
// format asks for: the host writes that container itself, every length known and in 32 bits.
struct AudioSink::State {
    SNDFILE* sound = nullptr;  // every other container
    UINT32 rate = 0;
    UINT32 channels = 0;
    uint64_t declaredFrames = 0;  // in the float WAV's header
    uint64_t writtenFrames = 0;
};

const char* const kAudioSinkForms = "the container follows the extension (WAV, FLAC, Ogg, AIFF, ...)";

AudioSink::AudioSink(const std::string& path, UINT32 rate, UINT32 channels, uint64_t frames)
    : file_(path), state_(std::make_unique<State>()) {
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = int(channels);
    info.format = AudioFileFormat(path, rate, channels, frames);
    if (info.format == (SF_FORMAT_WAV | SF_FORMAT_FLOAT)) {
        state_->rate = rate;
        state_->channels = channels;
        state_->declaredFrames = frames;
        std::vector<uint8_t> header = FloatWavHeader(rate, channels, frames);
        file_.Write(header.data(), header.size());
        return;
    }
    state_->sound = sf_open_fd(int(file_.NativeFile()), SFM_WRITE, &info, SF_FALSE);
    if (!state_->sound) throw CannotWrite(path, sf_strerror(nullptr));
    // Integer encodings clip instead of wrapping around.
    sf_command(state_->sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioSink::~AudioSink() {
    if (state_->sound) sf_close(state_->sound);
}

void AudioSink::Write(const float* samples, size_t frames) {
    State& s = *state_;
    if (!s.sound) {
        if (s.writtenFrames + frames > s.declaredFrames) throw CannotWrite(file_.Target(), "more audio than declared");
        file_.Write(samples, frames * s.channels * sizeof(float));
        s.writtenFrames += frames;
        return;
    }
    if (sf_writef_float(state_->sound, samples, sf_count_t(frames)) != sf_count_t(frames))
        throw CannotWrite(file_.Target(), SoundError(state_->sound));
}

void AudioSink::Finish() {
    State& s = *state_;
    if (!s.sound) {
        if (s.writtenFrames == s.declaredFrames) return;
        // A stream stopped before its length (a live capture's Ctrl+C): the header says what came,
        // where the file can be rewritten.
        std::vector<uint8_t> header = FloatWavHeader(s.rate, s.channels, s.writtenFrames);
        if (pwrite(int(file_.NativeFile()), header.data(), header.size(), 0) != ssize_t(header.size()))
            throw CannotWrite(file_.Target(), "the audio ended before the length its header declares");
        return;
    }
    int result = sf_close(std::exchange(state_->sound, nullptr));
    if (result != 0) throw CannotWrite(file_.Target(), sf_error_number(result));
}
