#include "tools/apo-host/unanalysed_audio.h"

#include <cstdio>

#include "analysis/analysis_thread.h"

namespace {

std::string Seconds(uint64_t frames, UINT32 rate) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f s", double(frames) / rate);
    return text;
}

}  // namespace

std::string UnanalysedAudioText(size_t spectra, uint64_t analysedFrames, uint64_t frames, UINT32 rate) {
    const uint64_t period = uint64_t(rate) * kAnalysisPeriodMs / 1000;
    char periodText[32];
    std::snprintf(periodText, sizeof(periodText), "%.1f s", kAnalysisPeriodMs / 1000.0);
    if (spectra == 0 && frames < period)
        return "no spectrum: " + Seconds(frames, rate) + " of audio, less than one " + periodText + " analysis period";
    if (spectra == 0) return "no spectrum of the " + Seconds(frames, rate) + " of audio";
    if (analysedFrames >= frames) return "";
    return "the last " + Seconds(frames - analysedFrames, rate) + ", after the last analysis period, is in no spectrum";
}
