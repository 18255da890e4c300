// The analyser, in the order a sequence meets it: window, transform, decibels, smoothing, then
// the reduction to levels and the pass that joins them.
//
// Every stored value is a float; every expression is evaluated in double and rounded where it
// is stored, written out as float(double(a) * b). sin, cos, atan, sqrt and log10 run in double
// on a float argument. Float to integer truncates toward zero. The build keeps the compiler from
// contracting or reordering any of it (-ffp-contract=off, no fast-math). The steps the fast pass
// shares with this one are in analyser_steps.h.
#include "analysis/analyser.h"

#include <emmintrin.h>

#include <cmath>
#include <utility>

#include "analysis/analyser_steps.h"
#include "analysis/level_bins.h"
#include "platform/truncate.h"

float LinearToDb(float value, float reference) {
    const float r = float(double(value) / double(reference));
    const float l = float(std::log10(double(r)));
    return float(20.0 * double(l));
}

// The window ---------------------------------------------------------------------------------

void BuildHannWindow(std::span<float, kSequenceLength> window) {
    const float q = float(std::atan(double(1.0f)));
    const float twoPi = float(double(q) * 8.0);
    for (int n = 0; n < kSequenceLength; ++n) {
        const float x = float(double(n) * double(twoPi) / 2047.0);
        const float c = float(std::cos(double(x)));
        window[n] = float(0.5 - 0.5 * double(c));
    }
}

void ApplyWindow(std::span<float, 2 * kSequenceLength> data, std::span<const float, kSequenceLength> window) {
    for (int k = 0; k < kSequenceLength; ++k) data[2 * k] = float(double(data[2 * k]) * window[k]);
}

// The transform ------------------------------------------------------------------------------

// Never inlined, so that no caller's constant argument lets the compiler fold the sines with its
// own rounding: the fast pass and this one take the same values from the library.
__attribute__((noinline)) TwiddleRotation StageRotation(unsigned mmax, int sign) {
    const float theta = float(double(kTwoPi) / mmax * sign);
    const float wtemp = float(std::sin(double(theta) * 0.5));
    return {float(-2.0 * double(wtemp) * double(wtemp)), float(std::sin(double(theta)))};
}

namespace {

// Exchanges each pair of bit-reversed complex positions once.
void BitReverse(float* data, unsigned n2) {
    unsigned j = 0;
    for (unsigned i = 0; i < n2; i += 2) {
        if (j < i) {
            std::swap(data[j], data[i]);
            std::swap(data[j + 1], data[i + 1]);
        }
        unsigned m = n2 / 2;
        while (m >= 2 && j >= m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
}

// One butterfly on the complex values at di and dj, both lanes of a complex value at once:
//   tempr = float(double(wr) * d(j) - double(wi) * d(j+1))
//   tempi = float(double(wr) * d(j+1) + double(wi) * d(j))
//   d(j) = d(i) - temp, d(i) = d(i) + temp
// The real lane adds (-wi)·d(j+1), which is bit for bit the same as subtracting wi·d(j+1): the
// product is exact in double, and x - y is x + (-y). The float sums equal double sums rounded.
inline void Butterfly(float* di, float* dj, __m128d wrwr, __m128d minusWiWi) {
    const __m128d xj = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dj))));
    const __m128d xjSwapped = _mm_shuffle_pd(xj, xj, 1);
    const __m128 temp = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(xj, wrwr), _mm_mul_pd(xjSwapped, minusWiWi)));
    const __m128 xi = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(di)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dj), _mm_castps_si128(_mm_sub_ps(xi, temp)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(di), _mm_castps_si128(_mm_add_ps(xi, temp)));
}

// Decimation-in-time stages; each advances its twiddle factor by a recurrence that starts from
// two sines, so there is no per-butterfly trigonometry.
void Butterflies(float* data, unsigned n2, int sign) {
    for (unsigned mmax = 2; n2 > mmax; mmax *= 2) {
        const unsigned istep = 2 * mmax;
        const TwiddleRotation rotation = StageRotation(mmax, sign);
        Twiddle w;
        for (unsigned m = 0; m < mmax; m += 2) {
            const __m128d wrwr = _mm_set1_pd(w.wr);
            const __m128d minusWiWi = _mm_set_pd(w.wi, -double(w.wi));
            for (unsigned i = m; i < n2; i += istep) Butterfly(data + i, data + i + mmax, wrwr, minusWiWi);
            w = NextTwiddle(w, rotation);
        }
    }
}

}  // namespace

void ComplexFft(float* data, unsigned n, int sign) {
    BitReverse(data, 2 * n);
    Butterflies(data, 2 * n, sign);
}

// Decibels and smoothing ---------------------------------------------------------------------

void MagnitudesToDb(std::span<const float, 2 * kSequenceLength> data, std::span<float, kBinCount> out) {
    for (int k = 0; k < kBinCount; ++k) out[k] = BinDb(data[2 * k], data[2 * k + 1]);
}

void SmoothSpectrum(std::span<float, kBinCount> smoothed, std::span<const float, kBinCount> current) {
    for (int i = 0; i < kBinCount; ++i) smoothed[i] = SmoothedBin(smoothed[i], current[i]);
}

// One sequence -------------------------------------------------------------------------------

void AnalyseSequence(AnalyserState& state, std::span<const float, kSequenceLength> samples,
                     std::span<float, kBinCount> smoothed) {
    for (int k = 0; k < kSequenceLength; ++k) {
        state.fFftData[2 * k] = samples[k];
        state.fFftData[2 * k + 1] = 0.0f;
    }
    ApplyWindow(state.fFftData, state.fHannWindow);
    ComplexFft(state.fFftData, kSequenceLength, +1);
    MagnitudesToDb(state.fFftData, state.fSpectrumDb);
    SmoothSpectrum(smoothed, state.fSpectrumDb);
}

// Levels -------------------------------------------------------------------------------------

void ReduceBinLevels(std::span<const float, kBinCount> smoothed, std::span<int32_t, kBinLevelCount> levels) {
    for (int i = 0; i < kBinLevelCount; ++i) levels[i] = TruncateToInt32(smoothed[kBinLevelBins[i]]);
}

void ReduceBandLevels(std::span<const float, kBinCount> smoothed, std::span<int32_t, kBandLevelCount> levels) {
    for (int i = 0; i < kBandLevelCount; ++i) levels[i] = TruncateToInt32(smoothed[kBandLevelBins[i]]);
}

// The pass -----------------------------------------------------------------------------------

void ComputeSpectrumRecord(AnalyserState& state, const AnalysisSamples& samples, SpectrumRecord& record) {
    AnalyseSequence(state, samples.fBinSamples, state.fSmoothedBins);
    ReduceBinLevels(state.fSmoothedBins, record.nBinLevels);
    AnalyseSequence(state, samples.fBandSamples, state.fSmoothedBands);
    ReduceBandLevels(state.fSmoothedBands, record.nBandLevels);
    WriteRecordHeader(samples, record);
}

void WriteRecordHeader(const AnalysisSamples& samples, SpectrumRecord& record) {
    record.nHeader11 = TruncateToInt32(samples.fHeader11);
    record.nHeader12 = TruncateToInt32(samples.fHeader12);
    for (INT32& reserved : record.nReserved) reserved = 0;
    for (INT32& reserved : record.nReservedTail) reserved = 0;
}
