// The spectrum analyser: 2048 time-domain samples through window, transform, decibels and
// smoothing into a smoothed spectrum, and two such spectra reduced to the 108 integer levels of
// the spectrum record. Plain functions over caller-owned arrays; none allocates, fails or reports
// an error. A pass calls AnalyseSequence and ReduceBinLevels for the bin sequence, then
// AnalyseSequence and ReduceBandLevels for the band sequence: ComputeSpectrumRecord.
#pragma once

#include <cstdint>
#include <span>

#include "analysis/level_bins.h"
#include "analysis/spectrum_record.h"

constexpr int kSequenceLength = kTransformLength;  // samples per analysed sequence, and the window length
constexpr int kBinCount = 1024;                    // bins of a transform that reach the dB spectrum
constexpr int kBinLevelCount = int(kBinLevelBins.size());
constexpr int kBandLevelCount = int(kBandLevelBins.size());

// The analyser's buffers. The effect object holds one, in this field order; so does the replay
// tool. Only the two smoothed spectra carry over from one pass to the next; the fast pass that
// both run (spectrum_pass.h) keeps them at the bins a record reads, and only there.
struct AnalyserState {
    float fHannWindow[kSequenceLength] = {};   // built once by BuildHannWindow, then read-only
    float fFftData[2 * kSequenceLength] = {};  // interleaved complex work buffer, real part first
    float fSpectrumDb[kBinCount] = {};         // scratch: dB of the latest transform
    float fSmoothedBands[kBinCount] = {};      // smoothed dB spectrum of the band sequence
    float fSmoothedBins[kBinCount] = {};       // smoothed dB spectrum of the bin sequence
};

// What a pass reads of the engine's analysis block.
struct AnalysisSamples {
    float fHeader11;                      // truncated into the record
    float fHeader12;                      // truncated into the record
    float fBinSamples[kSequenceLength];   // analysed first, reduced to the bin levels
    float fBandSamples[kSequenceLength];  // analysed second, reduced to the band levels
};

// 20·log10(value / reference).
float LinearToDb(float value, float reference);

// Symmetric Hann window of length 2048 with divisor 2047.
void BuildHannWindow(std::span<float, kSequenceLength> window);

// Scales the real part of each of the 2048 complex values; imaginary parts stay as they are.
void ApplyWindow(std::span<float, 2 * kSequenceLength> data, std::span<const float, kSequenceLength> window);

// In-place radix-2 transform of n complex values held as 2n interleaved floats. n is a power of
// two, at least 2; sign +1 gives X[k] = sum of x[j]·e^(+2πi·jk/n), -1 the negative exponent.
// No scaling.
void ComplexFft(float* data, unsigned n, int sign);

// out[k] for complex bins 0..1023 of data, in dB clamped to 0..100. A NaN magnitude gives a NaN,
// since no clamp fires.
void MagnitudesToDb(std::span<const float, 2 * kSequenceLength> data, std::span<float, kBinCount> out);

// Peak hold with a geometric fall: each bin keeps the larger of its decayed old value and the
// boosted new one. A NaN new value loses, so that bin only decays.
void SmoothSpectrum(std::span<float, kBinCount> smoothed, std::span<const float, kBinCount> current);

// One sequence through window, transform and dB into smoothed. Uses the state's window,
// transform buffer and dB scratch.
void AnalyseSequence(AnalyserState& state, std::span<const float, kSequenceLength> samples,
                     std::span<float, kBinCount> smoothed);

// Even bins 0, 2, ..., 66.
void ReduceBinLevels(std::span<const float, kBinCount> smoothed, std::span<int32_t, kBinLevelCount> levels);

// Bins 8, 17, 26, ..., 673: one every 9.109909 bins from 8.5333.
void ReduceBandLevels(std::span<const float, kBinCount> smoothed, std::span<int32_t, kBandLevelCount> levels);

// One analysis pass: the bin sequence first, then the band sequence, each updating its smoothed
// spectrum in state. The analysis thread and the replay tool both run exactly this.
void ComputeSpectrumRecord(AnalyserState& state, const AnalysisSamples& samples, SpectrumRecord& record);

// The record's fields besides the levels: the two header entries and the zeroed reserved words.
void WriteRecordHeader(const AnalysisSamples& samples, SpectrumRecord& record);
