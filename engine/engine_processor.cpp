#include "engine/engine_processor.h"

#include <cstring>

CEngineProcessor::CEngineProcessor(UINT32 channels) : u32Channels(channels), history(channels) {}

void CEngineProcessor::Reset() { history.Clear(); }

// Bytes are moved, never floats, so that every NaN payload and denormal comes out as it went in.
void CEngineProcessor::Process(const float* source, float* destination, UINT32 frameCount) {
    history.Append(source, frameCount);
    if (source != destination) std::memmove(destination, source, size_t(frameCount) * u32Channels * sizeof(float));
}

void CEngineProcessor::ReadHistory(AnalysisSnapshot* snapshot) { history.Read(snapshot); }
