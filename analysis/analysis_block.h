// The engine's analysis samples and the spectrum record published from them.
#pragma once

#include "platform/types.h"

// Filled by KVProc::ReadAnalysisBlock: 4162 little-endian floats.
struct AnalysisBlock {
    float fHeader[14];        // entries 11 and 12 go into the record
    float fBandSamples[2048];  // analysed second, reduced to the band levels
    float fBinSamples[2048];   // analysed first, reduced to the bin levels
    float fRest[52];          // not read
};
static_assert(sizeof(AnalysisBlock) == 16648);
static_assert(offsetof(AnalysisBlock, fBandSamples) == 56);
static_assert(offsetof(AnalysisBlock, fBinSamples) == 8248);

// Published as a VT_BLOB under PKEY_SpectrumData: 118 little-endian 32-bit integers.
struct SpectrumRecord {
    INT32 nHeader11;
    INT32 nHeader12;
    INT32 nReserved[6];
    INT32 nBinLevels[34];
    INT32 nBandLevels[74];
    INT32 nReservedTail[2];
};
static_assert(sizeof(SpectrumRecord) == 472);
static_assert(offsetof(SpectrumRecord, nBinLevels) == 32);
static_assert(offsetof(SpectrumRecord, nBandLevels) == 168);
static_assert(offsetof(SpectrumRecord, nReservedTail) == 464);
