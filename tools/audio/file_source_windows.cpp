// WAV files through mmio: integers converted to float as libsndfile converts them on Linux.
#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>

#include <cstring>
#include <vector>

#include "tools/audio/audio_source.h"
#include "tools/audio/stream_format.h"
#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/files/windows_file.h"

namespace {

// A WAV written as it streams leaves its RIFF and data sizes at this: they run to the end of the file.
constexpr DWORD kUntilTheEnd = 0xFFFFFFFF;

// The sub-format of WAVE_FORMAT_EXTENSIBLE is the format tag in this GUID's first field.
constexpr GUID kTagGuid{0, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// The format reported to the host, with the bytes of one frame, by which chunk sizes and reads are
// turned into frame counts.
struct Samples {
    StreamFormat format;
    WORD blockAlign;
};

// The samples the host reads: 16-, 24- or 32-bit integers and 32-bit floats.
Samples ReadFormat(HMMIO mmio, MMCKINFO& riff, const std::string& path) {
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    // The search runs forward from where mmio stands, so this is called straight after descending
    // into the RIFF chunk.
    if (Mmio().descend(mmio, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        throw CannotRead(path, "it has no format chunk");
    WAVEFORMATEXTENSIBLE wave{};
    // A plain format chunk is shorter than the extensible structure, so no more than the chunk
    // holds is read and the rest of `wave` stays zero; a longer chunk is cut to the structure.
    LONG size = LONG(std::min<DWORD>(chunk.cksize, sizeof(wave)));
    if (chunk.cksize < 16 || Mmio().read(mmio, reinterpret_cast<HPSTR>(&wave), size) != size)
        throw CannotRead(path, "its format chunk is cut short");
    // Moves to the end of the chunk however much of it was read, so that the search for the data
    // chunk starts there.
    Mmio().ascend(mmio, &chunk, 0);
    const WAVEFORMATEX& base = wave.Format;
    DWORD tag = base.wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE) {
        GUID sub = wave.SubFormat;
        // Data1 carries the tag and differs from format to format, so it is cleared before the
        // other fields are compared with kTagGuid.
        sub.Data1 = 0;
        if (size < LONG(sizeof(wave)) || !IsEqualGUID(sub, kTagGuid))
            throw CannotRead(path, "its extensible format names no sub-format the host reads");
        tag = wave.SubFormat.Data1;
    }
    bool integer = tag == WAVE_FORMAT_PCM &&
                   (base.wBitsPerSample == 16 || base.wBitsPerSample == 24 || base.wBitsPerSample == 32);
    bool real = tag == WAVE_FORMAT_IEEE_FLOAT && base.wBitsPerSample == 32;
    if (!integer && !real) {
        std::string what = tag == WAVE_FORMAT_PCM ? std::to_string(base.wBitsPerSample) + "-bit integer samples"
                           : tag == WAVE_FORMAT_IEEE_FLOAT ? std::to_string(base.wBitsPerSample) + "-bit float samples"
                                                           : "samples of format tag " + std::to_string(tag);
        throw CannotRead(
            path, "it holds " + what + "; on Windows the host reads 16-, 24- and 32-bit integers and 32-bit floats");
    }
    // Read divides by the block size and Convert steps by the sample width, so the two must agree:
    // 2 channels of 24 bits need 6 bytes a frame. Refusing zero channels also keeps the block size
    // from being zero.
    if (base.nChannels == 0 || base.nSamplesPerSec == 0 ||
        base.nBlockAlign != base.nChannels * (base.wBitsPerSample / 8))
        throw CannotRead(path, "its format chunk does not add up (" + std::to_string(base.nChannels) + " channels, " +
                                   std::to_string(base.nSamplesPerSec) + " Hz, " + std::to_string(base.nBlockAlign) +
                                   " bytes a frame)");
    return {StreamFormat{base.nChannels, base.nSamplesPerSec, base.wBitsPerSample, real}, base.nBlockAlign};
}

// Whether another data chunk follows `data` within `riff`: mmio reads the first alone, so the
// audio after it would be cut silently. mmio is left at the first's samples.
bool HasSecondDataChunk(HMMIO mmio, MMCKINFO& riff, MMCKINFO data) {
    MMCKINFO next{};
    next.ckid = data.ckid;
    bool found = Mmio().ascend(mmio, &data, 0) == MMSYSERR_NOERROR &&
                 Mmio().descend(mmio, &next, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR;
    Mmio().seek(mmio, LONG(data.dwDataOffset), SEEK_SET);
    return found;
}

// `bytes` must be 1 to 4, as 0 would shift by the full 32 bits. For the three bytes 00 00 80 the
// value is 0x00800000; shifted left by 8 it is 0x80000000, and the signed shift back gives
// -8388608.
int32_t LittleEndian(const unsigned char* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint32_t(at[i]) << (8 * i);
    // The sign of the top byte, carried up to 32 bits.
    return int32_t(value << (32 - 8 * bytes)) >> (32 - 8 * bytes);
}

// Owns the file handle and the mmio handle opened on it, and reads forward from the first sample,
// counting in `read_` the frames delivered so far.
class WavSource final : public AudioSource {
public:
    WavSource(std::string path, HANDLE file, HMMIO mmio, Samples samples, uint64_t declared)
        : path_(std::move(path)), file_(file), mmio_(mmio), samples_(samples), declared_(declared) {}
    ~WavSource() override {
        // mmio is closed first, since it was opened on the file handle.
        Mmio().close(mmio_, 0);
        CloseHandle(file_);
    }

    StreamFormat Format() const override { return samples_.format; }
    uint64_t Frames() const override { return declared_; }
    std::string Description() const override { return PathText(path_); }
    size_t Read(float* out, size_t frames) override {
        // Capped at the frames left, so that chunks after the data are not taken for samples: with
        // 1000 declared and 960 read, a request for 480 becomes 40. Once all are read it becomes
        // 0, and the 0 returned marks the end.
        size_t wanted = declared_ ? size_t(std::min<uint64_t>(frames, declared_ - read_)) : frames;
        bytes_.resize(wanted * samples_.blockAlign);
        LONG got = Mmio().read(mmio_, reinterpret_cast<HPSTR>(bytes_.data()), LONG(bytes_.size()));
        if (got < 0) throw CannotRead(path_, MmioFailureText(mmio_));
        // Counts whole frames, so a partial frame at the end of a file of unknown length is
        // dropped.
        size_t frameCount = size_t(got) / samples_.blockAlign;
        read_ += frameCount;
        // With a declared length a short read means the file was cut off; without one it is simply
        // the end.
        if (declared_ && frameCount < wanted)
            throw CannotRead(path_, "it ends after " + std::to_string(read_) + " of the " + std::to_string(declared_) +
                                        " frames it declares");
        Convert(out, frameCount * samples_.format.channels);
        return frameCount;
    }

private:
    void Convert(float* out, size_t count) const {
        int bytes = samples_.format.bitsPerSample / 8;
        // ReadFormat lets through no float width but 32 bits, so the bytes can be copied as they
        // are.
        if (samples_.format.isFloat) {
            std::memcpy(out, bytes_.data(), count * sizeof(float));
            return;
        }
        // Full scale of each width, exact powers of two: 1/32768, 1/8388608, 1/2147483648.
        float scale = 1.0f / float(1ull << (8 * bytes - 1));
        for (size_t i = 0; i < count; ++i) out[i] = float(LittleEndian(&bytes_[i * bytes], bytes)) * scale;
    }

    std::string path_;
    HANDLE file_;
    HMMIO mmio_;
    Samples samples_;
    uint64_t declared_;  // 0: to the end of the file
    uint64_t read_ = 0;
    // A member rather than a local, so that its storage is reused from one read to the next.
    std::vector<unsigned char> bytes_;
};

// Checks what can be checked before mmio sees the file, so that each refusal names its own cause.
// The caller closes the handle returned.
HANDLE OpenFile(const std::string& path) {
    std::wstring name = WideName(path, "read");
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved at once, because GetFileAttributesW may replace the last error. The attributes are
        // asked for because opening a folder this way fails with an error that does not say it is
        // one.
        DWORD error = GetLastError();
        DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw CannotRead(path, "it is a folder");
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) throw CannotRead(path, "no such file");
        throw CannotRead(path, Win32ErrorText(error));
    }
    LARGE_INTEGER size{};
    // The order matters: the size is asked for only of a disk file, and is compared with 0 only
    // once GetFileSizeEx has filled it in.
    const char* refused = GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) ? "it is not a file"
                          : size.QuadPart == 0                                               ? "the file is empty"
                                                                                             : nullptr;
    if (!refused && uint64_t(size.QuadPart) > kLargestMmioFile) {
        CloseHandle(file);
        throw CannotRead(path,
                         "it is " + Gibibytes(uint64_t(size.QuadPart)) + ", and mmio reads RIFF files up to 2 GiB");
    }
    if (refused) {
        CloseHandle(file);
        throw CannotRead(path, refused);
    }
    return file;
}

}  // namespace

const char* const kAudioFileForms = "WAV file of 16-, 24- or 32-bit integers or 32-bit floats";

std::unique_ptr<AudioSource> OpenAudioFile(const std::string& path) {
    HANDLE file = OpenFile(path);
    HMMIO mmio = OpenMmio(file, MMIO_READ);
    if (!mmio) {
        CloseHandle(file);
        throw CannotRead(path, "mmio cannot open it");
    }
    // Until a WavSource exists nothing else closes the two handles, so each refusal below is
    // thrown through the catch.
    try {
        MMCKINFO riff{};
        if (Mmio().descend(mmio, &riff, nullptr, 0) != MMSYSERR_NOERROR || riff.ckid != FOURCC_RIFF)
            throw CannotRead(path, "it is not a RIFF file (on Windows the host reads WAV only)");
        if (riff.fccType != mmioFOURCC('W', 'A', 'V', 'E')) throw CannotRead(path, "it is a RIFF file, but not WAVE");
        // The chunk's size counts from dwDataOffset, which is 8 for a RIFF chunk at the start of
        // the file: a file of 1044 bytes gives 1036.
        LARGE_INTEGER size{};
        // mmio looks for chunks only within the parent's size, which this one overflows.
        if (riff.cksize == kUntilTheEnd && GetFileSizeEx(file, &size))
            riff.cksize = DWORD(size.QuadPart - riff.dwDataOffset);
        Samples samples = ReadFormat(mmio, riff, path);
        MMCKINFO data{};
        data.ckid = mmioFOURCC('d', 'a', 't', 'a');
        if (Mmio().descend(mmio, &data, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
            throw CannotRead(path, "it has no data chunk");
        // With 4-byte frames a chunk of 4002 bytes declares 1000 frames, and the 2 bytes over are
        // ignored. As 0 stands for an unknown length, a chunk too small for one frame has to be
        // refused on its own.
        uint64_t declared = data.cksize == kUntilTheEnd ? 0 : data.cksize / samples.blockAlign;
        if (declared == 0 && data.cksize != kUntilTheEnd) throw CannotRead(path, "it holds no audio frames");
        // Looked for only when the length is known, since a chunk that runs to the end of the file
        // leaves nothing after it.
        if (declared && HasSecondDataChunk(mmio, riff, data))
            throw CannotRead(path, "it has a second data chunk, and a WAV file holds one");
        return std::make_unique<WavSource>(path, file, mmio, samples, declared);
    } catch (...) {
        Mmio().close(mmio, 0);
        CloseHandle(file);
        throw;
    }
}
