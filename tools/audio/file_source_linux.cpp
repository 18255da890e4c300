#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/audio/audio_source.h"
#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"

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
        format.bitsPerSample = 64;
        break;
    default:
        break;
    }
    return format;
}

// Bytes of one frame for encodings of a fixed size; 0 for the others.
uint64_t BytesPerFrame(const SF_INFO& info) {
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return uint64_t(info.channels);
    case SF_FORMAT_PCM_16:
        return 2 * uint64_t(info.channels);
    case SF_FORMAT_PCM_24:
        return 3 * uint64_t(info.channels);
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4 * uint64_t(info.channels);
    case SF_FORMAT_DOUBLE:
        return 8 * uint64_t(info.channels);
    default:
        return 0;
    }
}

// libsndfile's log of the header it parsed and of what it met while decoding.
std::string LogText(SNDFILE* file) {
    std::vector<char> log(65536);
    sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size()));
    return log.data();
}

// The frames a file declares; 0 when it says "until the end": a WAV written as it streams puts
// 0xFFFFFFFF in its sizes, and libsndfile gives SF_COUNT_MAX for a FLAC of 0 total samples. libsndfile
// cuts a data chunk that runs past the end of a file to what is there, and says so only in its log:
// "data : DECLARED (should be PRESENT)" (AU: "Data Size   : ..."); a pipe's end is not known, so there it logs "data :
// DECLARED".
uint64_t DeclaredFrames(SNDFILE* file, const SF_INFO& info) {
    struct Chunk {
        const char* logged;
        unsigned long long headerBytes;  // before the samples, within the chunk's size
    };
    if (info.frames == SF_COUNT_MAX) return 0;
    std::string text = LogText(file);
    for (Chunk chunk : {Chunk{"data : ", 0}, Chunk{"SSND : ", 8}, Chunk{"Data Size   : ", 0}}) {
        size_t at = text.find(chunk.logged);
        unsigned long long declared = 0, present = 0;
        int fields = at == std::string::npos ? 0
                                             : std::sscanf(text.c_str() + at + std::strlen(chunk.logged),
                                                           "%llu (should be %llu)", &declared, &present);
        // AU logs its 0xFFFFFFFF as -1, which reads back as the largest value.
        if (fields >= 1 && (declared == 0xFFFFFFFF || declared == ULLONG_MAX)) return 0;
        if (fields != 2 || declared <= present || present < chunk.headerBytes) continue;
        declared -= chunk.headerBytes;
        present -= chunk.headerBytes;
        uint64_t frameBytes = BytesPerFrame(info);
        // An encoding of varying size: in proportion to the bytes present.
        return frameBytes ? declared / frameBytes
                          : uint64_t(double(info.frames) * double(declared) / double(std::max(present, 1ull)));
    }
    return uint64_t(info.frames);
}

// A block decoder (IMA or MS ADPCM, GSM, ...) fills a block that its source cuts short with what
// its buffer held, and says so only in the log; through a pipe nothing else shows the cut.
bool ReadShort(SNDFILE* file) { return LogText(file).find("*** Warning : short read") != std::string::npos; }

// libsndfile's FLAC decoder seeks back over what it read to find the header, which a pipe cannot:
// through one, a FLAC fails to open with one of the decoder's own errors.
std::string OpenFailure(bool stream) {
    std::string why = sf_strerror(nullptr);
    if (stream && why.find("flac decoder") != std::string::npos)
        return "FLAC cannot be read through a pipe; give the file by name";
    return why;
}

class FileSource final : public AudioSource {
public:
    FileSource(std::string path, SNDFILE* file, const SF_INFO& info, uint64_t declared)
        : path_(std::move(path)), file_(file), info_(info), declared_(declared) {}
    ~FileSource() override { sf_close(file_); }

    StreamFormat Format() const override { return OwnFormat(info_); }
    uint64_t Frames() const override { return declared_; }
    std::string Description() const override { return PathText(path_); }
    size_t Read(float* samples, size_t frames) override {
        sf_count_t got = sf_readf_float(file_, samples, sf_count_t(frames));
        if (got < sf_count_t(frames) && sf_error(file_) != SF_ERR_NO_ERROR) throw CannotRead(path_, sf_strerror(file_));
        // A source that says no length ends where it ends; one that declares a length must reach it
        // with every frame decoded from bytes it holds (a short block's frames are not counted).
        bool shortBlock = declared_ > 0 && ReadShort(file_);
        if (!shortBlock) read_ += uint64_t(got);
        if (shortBlock || (got < sf_count_t(frames) && declared_ > 0 && read_ < declared_))
            throw CannotRead(path_, "it ends after " + std::to_string(read_) + " of the " + std::to_string(declared_) +
                                        " frames it declares");
        return size_t(got);
    }

private:
    std::string path_;
    SNDFILE* file_;
    SF_INFO info_;
    uint64_t declared_;  // 0: not known
    uint64_t read_ = 0;
};

}  // namespace

const char* const kAudioFileForms = "audio file that libsndfile reads (WAV, FLAC, Ogg, AIFF, ...), or a pipe";

std::unique_ptr<AudioSource> OpenAudioFile(const std::string& path) {
    // A pipe, /dev/stdin or a device is read as a stream; libsndfile reads what needs no seeking.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw CannotRead(path, errno == ENOENT ? "no such file" : std::strerror(errno));
    struct stat status;
    fstat(fd, &status);
    const char* refused = S_ISDIR(status.st_mode)                          ? "it is a folder"
                          : S_ISREG(status.st_mode) && status.st_size == 0 ? "the file is empty"
                                                                           : nullptr;
    if (refused) {
        close(fd);
        throw CannotRead(path, refused);
    }
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    bool stream = !S_ISREG(status.st_mode);
    if (!file) throw CannotRead(path, OpenFailure(stream));
    if (info.frames <= 0 && !stream) {
        sf_close(file);
        throw CannotRead(path, "it holds no audio frames");
    }
    return std::make_unique<FileSource>(path, file, info, DeclaredFrames(file, info));
}
