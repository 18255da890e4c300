// The interface of the DSP engine module DIRIVAVE.DLL.
//
// Both objects are used only through their tables of virtual operations, with the compiler's
// default member convention. Our slot numbering, fixed here and shared with every engine:
//   KVProc:      0 Destroy, 1 CreateProcessor, 2 Prepare, 3 SetMode, 4 ReadAnalysisBlock
//   KVProcessor: 0 Reset, 1 Process
// Neither declares a virtual destructor: Destroy comes first, and a C++ virtual destructor would
// take two slots under g++.
#pragma once

#include "effect/analysis_block.h"
#include "platform/types.h"

struct KVProcessor {
    // Clears the processor's history. The effect never calls it.
    virtual void Reset() = 0;
    // In place when source and destination are one buffer; must not block.
    virtual void Process(const float* source, float* destination, UINT32 frameCount) = 0;
};

struct KVProc {
    // Ends the engine object and every processor it gave out.
    virtual void Destroy() = 0;
    // A processor for interleaved 32-bit float frames of `channels` channels, or null.
    virtual KVProcessor* CreateProcessor(UINT32 channels) = 0;
    virtual INT32 Prepare(UINT32 a, UINT32 b, UINT32 c, UINT32 sampleRate) = 0;
    virtual INT32 SetMode(UINT32 mode) = 0;
    // Fills the whole block, and nothing beyond it. May run while Process runs on another thread.
    virtual INT32 ReadAnalysisBlock(AnalysisBlock* block) = 0;
};

// The module's export "CreateKVProc"; the callee removes its argument.
typedef KVProc*(WINAPI* PFN_CreateKVProc)(INT32 reserved);
