// One analysis block to one spectrum record: the computation of an analysis pass. The analysis
// thread and the replay tool both run exactly this; it allocates nothing.
#pragma once

#include "analysis/analyser_state.h"
#include "analysis/analysis_block.h"

// Bin sequence first, then band sequence; each updates its smoothed spectrum in state.
void ComputeSpectrumRecord(AnalyserState& state, const AnalysisBlock& block, SpectrumRecord& record);
