/*
 * Builds one complete record from an analysis block by running the bin and band sequences one
 * after the other through the same work buffers. Each sequence has its own smoothed spectrum, so
 * their decays never mix.
 */
#include "analysis/spectrum_record.h"

#include "analysis/analyse_sequence.h"
#include "analysis/levels.h"
#include "platform/truncate.h"

void ComputeSpectrumRecord(AnalyserState& state, const AnalysisBlock& block, SpectrumRecord& record) {
    AnalyseSequence(state, block.fBinSamples, state.fSmoothedBins);
    ReduceBinLevels(state.fSmoothedBins, record.nBinLevels);
    AnalyseSequence(state, block.fBandSamples, state.fSmoothedBands);
    ReduceBandLevels(state.fSmoothedBands, record.nBandLevels);

    record.nHeader11 = TruncateToInt32(block.fHeader[11]);
    record.nHeader12 = TruncateToInt32(block.fHeader[12]);
    // The caller may pass an uninitialised record, so the reserved words need explicit zeros.
    for (INT32& reserved : record.nReserved) reserved = 0;
    for (INT32& reserved : record.nReservedTail) reserved = 0;
}
