/*
 * Words which audio of a run no spectrum holds, in three cases: less than one period came, no
 * spectrum was made at all, or a tail follows the last one.
 */
#include "tools/apo-host/unanalysed_audio.h"

#include <cstdio>

#include "analysis/analysis_thread.h"
#include "tools/audio/stream_format.h"

std::string UnanalysedAudioText(size_t spectra, uint64_t analysedFrames, uint64_t frames, UINT32 rate) {
    const uint64_t period = uint64_t(rate) * kAnalysisPeriodMs / 1000;
    char periodText[32];
    std::snprintf(periodText, sizeof(periodText), "%.1f s", kAnalysisPeriodMs / 1000.0);
    if (spectra == 0 && frames < period)
        return "no spectrum: " + AudioSecondsText(frames, rate) + " of audio, less than one " + periodText +
               " analysis period";
    if (spectra == 0) return "no spectrum of the " + AudioSecondsText(frames, rate) + " of audio";
    // This also keeps the unsigned difference below from wrapping.
    if (analysedFrames >= frames) return "";
    return "the last " + AudioSecondsText(frames - analysedFrames, rate) +
           ", after the last analysis period, is in no spectrum";
}
