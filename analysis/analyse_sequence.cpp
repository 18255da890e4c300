/*
 * Carries 2048 real samples through window, transform and decibels into the caller's smoothed
 * spectrum. Each call overwrites the state's transform buffer and dB scratch, so calls sharing a
 * state must not overlap.
 */
#include "analysis/analyse_sequence.h"

#include "analysis/complex_fft.h"
#include "analysis/decibels.h"
#include "analysis/hann_window.h"
#include "analysis/smoothing.h"

void AnalyseSequence(AnalyserState& state, std::span<const float, kSequenceLength> samples,
                     std::span<float, kBinCount> smoothed) {
    for (int k = 0; k < kSequenceLength; ++k) {
        state.fFftData[2 * k] = samples[k];
        // The buffer still holds the previous transform, and ApplyWindow leaves imaginary parts
        // alone, so they are cleared here.
        state.fFftData[2 * k + 1] = 0.0f;
    }
    ApplyWindow(state.fFftData, state.fHannWindow);
    ComplexFft(state.fFftData, kSequenceLength, +1);
    MagnitudesToDb(state.fFftData, state.fSpectrumDb);
    SmoothSpectrum(smoothed, state.fSpectrumDb);
}
