// The latest frames a processor has seen, reduced to what the analysis block needs, handed from
// the real-time writer to a reader without a lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "effect/analysis_block.h"
#include "platform/types.h"

constexpr UINT32 kAnalysisFrames = sizeof(AnalysisBlock::fBinSamples) / sizeof(float);

// The window of the latest kAnalysisFrames frames, oldest first, and the peaks over it.
struct AnalysisSnapshot {
    float fSamples[kAnalysisFrames];  // float((double(c0) + double(c1) + ...) / channels * 32768.0)
    float fPeak0;                     // largest |channel 0|
    float fPeak1;                     // largest |channel 1|, channel 0 again for mono
};

class CFrameHistory {
public:
    explicit CFrameHistory(UINT32 channels);

    // Writer: one thread at a time; real-time safe.
    void Append(const float* frames, UINT32 frameCount);
    // Writer: replaces the whole window with silence.
    void Clear();

    // Reader: one thread at a time, alongside the writer. A reader that cannot get a consistent
    // window gets the last one it did get.
    void Read(AnalysisSnapshot* snapshot);

private:
    // Twice the window, so that the writer may run a whole window ahead of a copying reader.
    static constexpr UINT32 kCapacity = 2 * kAnalysisFrames;
    static_assert((kCapacity & (kCapacity - 1)) == 0, "slots are found by mask");

    // Stores frameCount frames into the slots from `slot` on, which must not wrap.
    void StoreRun(const float* frames, UINT32 slot, UINT32 frameCount);
    bool TryRead(AnalysisSnapshot* snapshot) const;

    UINT32 u32Channels;
    bool bManyChannels;                   // three or more: the writer stores the mix, as the reader cannot derive it
    double dMixScale;                     // 32768 / channels
    bool bScaleIsExact;                   // channels is a power of two, so dMixScale may stand in for the division
    std::atomic<uint64_t> u64Claimed{0};  // frames the writer may be storing, published first
    std::atomic<uint64_t> u64Written{0};  // frames fully stored
    // Per slot the bits of channel 0 in the low half and of channel 1 (channel 0 again for mono)
    // in the high half.
    std::atomic<uint64_t> u64Channels[kCapacity];
    std::atomic<float> fMixes[kCapacity];  // only with many channels
    AnalysisSnapshot lastSnapshot{};       // the reader's own
};
