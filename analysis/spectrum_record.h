// The spectrum record that each analysis pass publishes.
#pragma once

#include "platform/types.h"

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
