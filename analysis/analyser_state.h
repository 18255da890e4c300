// The analyser's buffers. The effect object holds one, in this field order; so does the replay
// tool. Only the two smoothed spectra carry over from one pass to the next.
#pragma once

constexpr int kSequenceLength = 2048;  // samples per analysed sequence, and the window length
constexpr int kBinCount = 1024;        // bins of a transform that reach the dB spectrum

struct AnalyserState {
    float fHannWindow[kSequenceLength] = {};   // built once by BuildHannWindow, then read-only
    float fFftData[2 * kSequenceLength] = {};  // interleaved complex work buffer, real part first
    float fSpectrumDb[kBinCount] = {};         // scratch: dB of the latest transform
    float fSmoothedBands[kBinCount] = {};      // smoothed dB spectrum of the band sequence
    float fSmoothedBins[kBinCount] = {};       // smoothed dB spectrum of the bin sequence
};
