/*
 * Owns the processors it hands out and reports on the newest one. CreateProcessor pushes each onto
 * a linked list, whose atomic head ReadAnalysisBlock can read from another thread without a lock.
 * Destroy deletes the engine and the whole list, so no thread may still be using either.
 */
#include "engine/engine.h"

#include <cstring>
#include <new>

CEngine::~CEngine() {
    CEngineProcessor* processor = pNewestProcessor.load(std::memory_order_relaxed);
    while (processor) {
        CEngineProcessor* next = processor->pNext;
        delete processor;
        processor = next;
    }
}

void CEngine::Destroy() { delete this; }

KVProcessor* CEngine::CreateProcessor(UINT32 channels) {
    if (channels == 0) return nullptr;
    CEngineProcessor* processor = new (std::nothrow) CEngineProcessor(channels);
    if (!processor) return nullptr;
    // The link is set before the release store makes the processor visible. Load and store are
    // separate steps, so only one thread at a time may create processors.
    processor->pNext = pNewestProcessor.load(std::memory_order_relaxed);
    // A reader running now finds either the previous processor or this one, whole.
    pNewestProcessor.store(processor, std::memory_order_release);
    return processor;
}

INT32 CEngine::Prepare(UINT32 a, UINT32 b, UINT32 c, UINT32 sampleRate) {
    settings.u32PrepareA = a;
    settings.u32PrepareB = b;
    settings.u32PrepareC = c;
    settings.u32SampleRate = sampleRate;
    return 0;
}

INT32 CEngine::SetMode(UINT32 mode) {
    settings.u32Mode = mode;
    return 0;
}

// Both sample arrays get the window; header entries 11 and 12 the peaks times 100; all else 0.
INT32 CEngine::ReadAnalysisBlock(AnalysisBlock* block) {
    // Stays zero when there is no processor yet, so the block then holds silence and zero peaks.
    AnalysisSnapshot snapshot{};
    if (CEngineProcessor* processor = pNewestProcessor.load(std::memory_order_acquire))
        processor->ReadHistory(&snapshot);
    *block = AnalysisBlock{};
    std::memcpy(block->fBinSamples, snapshot.fSamples, sizeof(snapshot.fSamples));
    std::memcpy(block->fBandSamples, snapshot.fSamples, sizeof(snapshot.fSamples));
    block->fHeader[11] = float(double(snapshot.fPeak0) * 100.0);
    block->fHeader[12] = float(double(snapshot.fPeak1) * 100.0);
    return 0;
}
