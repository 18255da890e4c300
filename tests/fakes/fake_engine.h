// A fake engine module for the effect's tests: its objects record every call, in order, across
// the engine object and its processors, and some of their answers can be scripted. The end of
// the engine object and the module's unload go into the release log too.
#pragma once

#include <vector>

#include "effect/analysis_block.h"
#include "effect/kvproc.h"
#include "platform/types.h"

namespace fake {

enum class EngineOp {
    CreateKVProc,       // args[0]: reserved
    Destroy,            // moduleLoads: outstanding loads of the module at the call
    CreateProcessor,    // args[0]: channels; processor: the result
    Prepare,            // args[0..3]: a, b, c, sample rate
    SetMode,            // args[0]: mode
    ReadAnalysisBlock,  // block
    Reset,
    Process,  // source, destination, args[0]: frame count
};

struct EngineCall {
    EngineOp op;
    const void* object;  // the engine object or processor called; null for CreateKVProc
    UINT32 args[4];
    const float* source;
    float* destination;
    const AnalysisBlock* block;
    const KVProcessor* processor;
    int moduleLoads;
};

// How the module appears to the loader under the name "DIRIVAVE.DLL".
enum class EngineModule {
    WithExport,     // exports "CreateKVProc"
    WithoutExport,  // loads, but exports nothing
    Absent,         // loads fail, even with a real engine module file on the search path
};

// Forgets every call and script and takes the module out of the loader. Call it with no engine
// object in use, after layer::Reset.
void ResetEngine();
void InstallEngineModule(EngineModule how);

// Scripts, in force until ResetEngine.
void ScriptCreateKVProcNull();
void ScriptCreateProcessorNull();
// What ReadAnalysisBlock copies into the caller's block; zeros by default.
void ScriptAnalysisBlock(const AnalysisBlock& block);

// The calls recorded so far, oldest first. Safe while calls run; a call still being recorded is
// left out.
std::vector<EngineCall> EngineCalls();
std::vector<EngineOp> EngineOps();
// Calls that found the fixed log full and were not recorded.
unsigned long long DroppedEngineCalls();
// Engine objects and processors created and not yet ended by Destroy.
int LiveEngineObjects();

}  // namespace fake
