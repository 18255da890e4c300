// A 32-bit float WAV through mmio: every sample kept exact, as the Linux host writes one.
#include "tools/audio/audio_sink.h"

#include <windows.h>

#include <mmsystem.h>

#include <utility>

#include "tools/audio/stream_format.h"
#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"
#include "tools/files/file_identity.h"
#include "tools/files/windows_file.h"

namespace {

// The most audio a WAV written through mmio holds.
constexpr uint64_t kLargestAudio = kLargestMmioFile - kHeaderBytes;

ToolError TooLarge(const std::string& path, const std::string& made) {
    return CannotWrite(path, "a WAV written through mmio holds at most 2 GiB of audio, this run makes " + made);
}

// The path, once it is known that the file can be written whole: before any work. A length that is
// not known (0) is checked as it is written.
const std::string& WritablePath(const std::string& path, UINT32 channels, uint64_t frames) {
    if (!HasExtension(path, "wav")) throw CannotWrite(path, "on Windows the host writes WAV files only (.wav)");
    uint64_t bytes = AudioBytes(frames, channels, sizeof(float));
    if (frames && (bytes == 0 || bytes > kLargestAudio)) throw TooLarge(path, Gibibytes(bytes));
    return path;
}

}  // namespace

struct AudioSink::State {
    HMMIO mmio = nullptr;
    MMCKINFO riff{};
    MMCKINFO fact{};
    MMCKINFO data{};
    UINT32 channels = 0;
    DWORD frames = 0;
};

const char* const kAudioSinkForms = "a 32-bit float WAV (.wav)";

AudioSink::AudioSink(const std::string& path, UINT32 rate, UINT32 channels, uint64_t frames)
    : file_(WritablePath(path, channels, frames)), state_(std::make_unique<State>()) {
    State& e = *state_;
    e.channels = channels;
    e.mmio = OpenMmio(reinterpret_cast<HANDLE>(file_.NativeFile()), MMIO_WRITE);
    if (!e.mmio) throw CannotWrite(path, "mmio cannot open it");
    WAVEFORMATEXTENSIBLE wave = ToWaveFormat(FloatFormat(channels, rate));
    LONG waveBytes = LONG(sizeof(WAVEFORMATEX) + wave.Format.cbSize);
    e.riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    MMCKINFO format{};
    format.ckid = mmioFOURCC('f', 'm', 't', ' ');
    e.fact.ckid = mmioFOURCC('f', 'a', 'c', 't');
    e.data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    // A format other than integer PCM carries its length in frames in a fact chunk.
    DWORD noFrames = 0;
    bool written = Mmio().createChunk(e.mmio, &e.riff, MMIO_CREATERIFF) == MMSYSERR_NOERROR &&
                   Mmio().createChunk(e.mmio, &format, 0) == MMSYSERR_NOERROR &&
                   Mmio().write(e.mmio, reinterpret_cast<const char*>(&wave), waveBytes) == waveBytes &&
                   Mmio().ascend(e.mmio, &format, 0) == MMSYSERR_NOERROR &&
                   Mmio().createChunk(e.mmio, &e.fact, 0) == MMSYSERR_NOERROR &&
                   Mmio().write(e.mmio, reinterpret_cast<const char*>(&noFrames), sizeof(noFrames)) ==
                       sizeof(noFrames) &&
                   Mmio().ascend(e.mmio, &e.fact, 0) == MMSYSERR_NOERROR &&
                   Mmio().createChunk(e.mmio, &e.data, 0) == MMSYSERR_NOERROR;
    if (!written) throw CannotWrite(path, MmioFailureText(e.mmio));
}

AudioSink::~AudioSink() {
    if (state_->mmio) Mmio().close(state_->mmio, 0);
}

void AudioSink::Write(const float* samples, size_t frames) {
    if (AudioBytes(uint64_t(state_->frames) + frames, state_->channels, sizeof(float)) > kLargestAudio)
        throw TooLarge(file_.Target(), "more");
    LONG bytes = LONG(frames * state_->channels * sizeof(float));
    if (Mmio().write(state_->mmio, reinterpret_cast<const char*>(samples), bytes) != bytes)
        throw CannotWrite(file_.Target(), MmioFailureText(state_->mmio));
    state_->frames += DWORD(frames);
}

void AudioSink::Finish() {
    State& e = *state_;
    // The sizes go in as each chunk is ascended from; the frames into the fact chunk's field.
    bool written = Mmio().ascend(e.mmio, &e.data, 0) == MMSYSERR_NOERROR &&
                   Mmio().seek(e.mmio, LONG(e.fact.dwDataOffset), SEEK_SET) == LONG(e.fact.dwDataOffset) &&
                   Mmio().write(e.mmio, reinterpret_cast<const char*>(&e.frames), sizeof(e.frames)) ==
                       sizeof(e.frames) &&
                   Mmio().seek(e.mmio, 0, SEEK_END) > 0 && Mmio().ascend(e.mmio, &e.riff, 0) == MMSYSERR_NOERROR;
    std::string failure = written ? "" : MmioFailureText(e.mmio);
    bool closed = Mmio().close(std::exchange(e.mmio, nullptr), 0) == MMSYSERR_NOERROR;
    if (!written || !closed) throw CannotWrite(file_.Target(), written ? "mmio could not close it" : failure);
}
