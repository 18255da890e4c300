// The reference engine object. The analysis block reads the processor created last.
#pragma once

#include <atomic>

#include "effect/kvproc.h"
#include "engine/engine_processor.h"

// What Prepare and SetMode were told; the reference engine's audio does not depend on them.
struct CEngineSettings {
    UINT32 u32PrepareA;
    UINT32 u32PrepareB;
    UINT32 u32PrepareC;
    UINT32 u32SampleRate;
    UINT32 u32Mode;
};

class CEngine final : public KVProc {
public:
    void Destroy() override;
    // Null for no channels or when memory runs out.
    KVProcessor* CreateProcessor(UINT32 channels) override;
    INT32 Prepare(UINT32 a, UINT32 b, UINT32 c, UINT32 sampleRate) override;
    INT32 SetMode(UINT32 mode) override;
    INT32 ReadAnalysisBlock(AnalysisBlock* block) override;

    const CEngineSettings& Settings() const { return settings; }

private:
    ~CEngine();

    std::atomic<CEngineProcessor*> pNewestProcessor{nullptr};  // head of the list, newest first
    CEngineSettings settings{};
};
