// The analyser run on the engine's analysis block. Here the engine interface meets the analyser:
// the engine module sees only the block, the analyser only the samples it reads.
#pragma once

#include <cstring>

#include "analysis/analyser.h"
#include "effect/analysis_block.h"

// Header entries 11 and 12 and the two sequences; nothing else of the block is read.
inline void ReadAnalysisSamples(const AnalysisBlock& block, AnalysisSamples& samples) {
    samples.fHeader11 = block.fHeader[11];
    samples.fHeader12 = block.fHeader[12];
    std::memcpy(samples.fBinSamples, block.fBinSamples, sizeof samples.fBinSamples);
    std::memcpy(samples.fBandSamples, block.fBandSamples, sizeof samples.fBandSamples);
}

// One block to one record, as an analysis pass computes it.
inline void ComputeSpectrumRecord(AnalyserState& state, const AnalysisBlock& block, SpectrumRecord& record) {
    AnalysisSamples samples;
    ReadAnalysisSamples(block, samples);
    ComputeSpectrumRecord(state, samples, record);
}
