// The reference engine's processor: passes the audio through unchanged and keeps its history for
// the analysis block.
#pragma once

#include "effect/kvproc.h"
#include "engine/frame_history.h"

class CEngineProcessor final : public KVProcessor {
public:
    explicit CEngineProcessor(UINT32 channels);

    void Reset() override;
    void Process(const float* source, float* destination, UINT32 frameCount) override;

    void ReadHistory(AnalysisSnapshot* snapshot);

    CEngineProcessor* pNext = nullptr;  // the engine's list of its processors

private:
    UINT32 u32Channels;
    CFrameHistory history;
};
