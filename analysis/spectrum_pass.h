// The analysis pass as the product runs it: the records of ComputeSpectrumRecord, bit for bit,
// from only the arithmetic that reaches them. The transform computes the butterflies that feed
// a bin a record reads, in vector lanes of double; decibels and smoothing run at those 108 bins
// alone, so the smoothed spectra hold the literal pass's values there and nowhere else.
// A kernel per kind of processor, all from one source, chosen once when the analyser is made.
#pragma once

#include "analysis/analyser.h"
#include "analysis/analyser_steps.h"
#include "analysis/processor_facts.h"

// Each stage's twiddle factors, computed afresh in every pass by the stage's recurrence and
// held as vector lanes: slot h + m is factor m of the stage of half-size h complex values. The
// recurrences run on while the first sequence's butterflies run, so that the processor overlaps
// their long chains with that work; between calls they wait here.
constexpr int kTransformStages = 11;  // butterfly stages of the 2048-point transform

struct PassScratch {
    double wrPairs[2 * kSequenceLength];          // (wr, wr) of each slot
    double wiPairs[2 * kSequenceLength];          // (-wi, wi) of each slot
    TwiddleRotation rotations[kTransformStages];  // of each stage, by its two sines
    Twiddle next[kTransformStages];               // each stage's factor for column `columns`
    int columns;                                  // the factors of columns 0 .. columns - 1 are in the slots
};

// Starts every stage's recurrence for a pass, from its two sines, and computes the factors the
// bin sequence reads; a kernel computes the others as it goes.
void StartTwiddles(PassScratch& scratch);

// Which levels of the record a sequence feeds, and so which bins the transform must reach.
enum class ReadBins { kBinLevels, kBandLevels };

// One sequence at the bins it feeds: window, the butterflies those bins need, dB into the state's
// fSpectrumDb and smoothing into smoothed, both at those bins only. fFftData holds the transform
// at those bins afterwards. The scratch holds this pass's recurrences, started by StartTwiddles.
using SequenceKernel = void (*)(AnalyserState& state, PassScratch& scratch, const float* samples, ReadBins reads,
                                float* smoothed);

// The kernels, best first, each with whether this processor and its system run it. The last,
// SSE2, runs on every x86 the product builds for.
struct SequenceKernelKind {
    const char* name;
    SequenceKernel analyse;
    bool (*runsHere)(const ProcessorFacts& facts);
};
extern const SequenceKernelKind kSequenceKernels[3];

// The first of kSequenceKernels that the facts say runs here.
SequenceKernel ChooseSequenceKernel(const ProcessorFacts& facts);

// What the effect object and the replay tool hold: the analyser's state, the pass's scratch and
// the kernel for this processor. Its window is built by whoever initialises it.
struct SpectrumAnalyser {
    AnalyserState state;
    PassScratch scratch;
    SequenceKernel analyse = ChooseSequenceKernel(ReadProcessorFacts());

    // One analysis pass, as ComputeSpectrumRecord makes it.
    void ComputeRecord(const AnalysisSamples& samples, SpectrumRecord& record);
};
