// The engine's analysis samples, as KVProc::ReadAnalysisBlock fills them.
#pragma once

#include "platform/types.h"

// 4162 little-endian floats. The engine writes the whole block and nothing beyond it.
struct AnalysisBlock {
    float fHeader[14];         // entries 11 and 12 go into the spectrum record
    float fBandSamples[2048];  // analysed second, reduced to the band levels
    float fBinSamples[2048];   // analysed first, reduced to the bin levels
    float fRest[52];           // not read
};
static_assert(sizeof(AnalysisBlock) == 16648);
static_assert(offsetof(AnalysisBlock, fBandSamples) == 56);
static_assert(offsetof(AnalysisBlock, fBinSamples) == 8248);
