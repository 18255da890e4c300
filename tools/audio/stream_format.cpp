#include "tools/audio/stream_format.h"

#include <cmath>
#include <cstdio>

#include "tools/common/tool_error.h"

StreamFormat FloatFormat(UINT32 channels, UINT32 rate) { return StreamFormat{channels, rate, 32, true}; }

WAVEFORMATEXTENSIBLE ToWaveFormat(const StreamFormat& format) {
    uint64_t blockAlign = uint64_t(format.bitsPerSample / 8) * format.channels;
    uint64_t bytesPerSecond = blockAlign * format.rate;
    if (format.channels == 0 || format.channels > 0xFFFF || blockAlign > 0xFFFF || bytesPerSecond > 0xFFFFFFFFu)
        throw ToolError("a stream of " + std::to_string(format.channels) + " channels at " +
                        std::to_string(format.rate) + " Hz does not fit a wave format");
    WAVEFORMATEXTENSIBLE wave{};
    wave.Format.nChannels = WORD(format.channels);
    wave.Format.nSamplesPerSec = format.rate;
    wave.Format.nAvgBytesPerSec = DWORD(bytesPerSecond);
    wave.Format.nBlockAlign = WORD(blockAlign);
    wave.Format.wBitsPerSample = format.bitsPerSample;
    bool plain = format.channels <= 2 && (format.isFloat || format.bitsPerSample <= 16);
    if (plain) {
        wave.Format.wFormatTag = format.isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
        return wave;
    }
    wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    wave.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    wave.Samples.wValidBitsPerSample = format.bitsPerSample;
    wave.SubFormat = format.isFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    return wave;
}

std::string DescribeFormat(const UNCOMPRESSEDAUDIOFORMAT& format) {
    char rate[32];
    double frames = format.fFramesPerSecond;
    if (frames == std::floor(frames))
        std::snprintf(rate, sizeof(rate), "%.0f Hz", frames);
    else
        std::snprintf(rate, sizeof(rate), "%.3f Hz", frames);
    std::string kind = format.guidFormatType == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT ? "float"
                       : format.guidFormatType == KSDATAFORMAT_SUBTYPE_PCM      ? "PCM"
                                                                                : "samples of another type";
    std::string text = std::string(rate) + ", " + std::to_string(format.dwSamplesPerFrame) + " ch, " +
                       std::to_string(format.dwValidBitsPerSample) + "-bit " + kind;
    if (format.dwBytesPerSampleContainer * 8 != format.dwValidBitsPerSample)
        text += " in " + std::to_string(format.dwBytesPerSampleContainer) + "-byte containers";
    return text;
}

bool IsFloatStream(const UNCOMPRESSEDAUDIOFORMAT& format, UINT32 channels, UINT32 rate) {
    return format.guidFormatType == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT && format.dwSamplesPerFrame == channels &&
           format.dwBytesPerSampleContainer == 4 && format.dwValidBitsPerSample == 32 &&
           format.fFramesPerSecond == float(rate);
}

std::string AudioSecondsText(uint64_t frames, UINT32 rate) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f s", double(frames) / rate);
    return text;
}

uint64_t AudioBytes(uint64_t frames, uint64_t channels, uint64_t bytesPerSample) {
    uint64_t bytes = frames * channels * bytesPerSample;
    return frames > 0 && bytes / channels / bytesPerSample == frames ? bytes : 0;
}

std::string Gibibytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f GiB", double(bytes) / double(1ull << 30));
    return text;
}
