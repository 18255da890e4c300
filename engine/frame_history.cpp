#include "engine/frame_history.h"

#include <cmath>
#include <cstring>

// Everything the two threads share is atomic. The writer publishes how far it may write before
// it stores a slot (each store a release) and how far it has written after. A reader copies the
// published frames oldest first (each load an acquire), and after each frame checks that the
// writer has not yet claimed the frame that reuses its slot: the writer overwrites oldest first
// too, so the reader only has to stay ahead of it.

static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);

namespace {

constexpr int kReadAttempts = 4;

float MixToMono(const float* frame, UINT32 channels) {
    double sum = double(frame[0]);
    for (UINT32 c = 1; c < channels; ++c) sum = sum + double(frame[c]);
    return float(sum / double(channels) * 32768.0);
}

// NaN never becomes a peak.
float Larger(float peak, float sample) {
    float magnitude = std::fabs(sample);
    return magnitude > peak ? magnitude : peak;
}

}  // namespace

CFrameHistory::CFrameHistory(UINT32 channels) : u32Channels(channels) {}

void CFrameHistory::Store(uint64_t frame, float mix, float channel0, float channel1) {
    Slot& slot = slots[frame & (kCapacity - 1)];
    slot.fMix.store(mix, std::memory_order_release);
    slot.fChannel0.store(channel0, std::memory_order_release);
    slot.fChannel1.store(channel1, std::memory_order_release);
}

void CFrameHistory::Append(const float* frames, UINT32 frameCount) {
    uint64_t written = u64Written.load(std::memory_order_relaxed);
    uint64_t end = written + frameCount;
    u64Claimed.store(end, std::memory_order_relaxed);
    // Frames that leave the window within this buffer are never read.
    UINT32 first = frameCount > kAnalysisFrames ? frameCount - kAnalysisFrames : 0;
    UINT32 second = u32Channels > 1 ? 1 : 0;
    for (UINT32 i = first; i < frameCount; ++i) {
        const float* frame = frames + size_t(i) * u32Channels;
        Store(written + i, MixToMono(frame, u32Channels), frame[0], frame[second]);
    }
    u64Written.store(end, std::memory_order_release);
}

void CFrameHistory::Clear() {
    uint64_t written = u64Written.load(std::memory_order_relaxed);
    uint64_t end = written + kAnalysisFrames;
    u64Claimed.store(end, std::memory_order_relaxed);
    for (uint64_t frame = written; frame < end; ++frame) Store(frame, 0.0f, 0.0f, 0.0f);
    u64Written.store(end, std::memory_order_release);
}

bool CFrameHistory::TryRead(AnalysisSnapshot* snapshot) const {
    uint64_t written = u64Written.load(std::memory_order_acquire);
    uint64_t oldest = written > kAnalysisFrames ? written - kAnalysisFrames : 0;
    UINT32 missing = UINT32(kAnalysisFrames - (written - oldest));
    for (UINT32 i = 0; i < missing; ++i) snapshot->fSamples[i] = 0.0f;
    float peak0 = 0.0f;
    float peak1 = 0.0f;
    for (uint64_t frame = oldest; frame < written; ++frame) {
        const Slot& slot = slots[frame & (kCapacity - 1)];
        snapshot->fSamples[missing + UINT32(frame - oldest)] = slot.fMix.load(std::memory_order_acquire);
        peak0 = Larger(peak0, slot.fChannel0.load(std::memory_order_acquire));
        peak1 = Larger(peak1, slot.fChannel1.load(std::memory_order_acquire));
        if (u64Claimed.load(std::memory_order_acquire) > frame + kCapacity) return false;
    }
    snapshot->fPeak0 = peak0;
    snapshot->fPeak1 = peak1;
    return true;
}

void CFrameHistory::Read(AnalysisSnapshot* snapshot) {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (TryRead(snapshot)) {
            std::memcpy(&lastSnapshot, snapshot, sizeof(AnalysisSnapshot));
            return;
        }
    }
    std::memcpy(snapshot, &lastSnapshot, sizeof(AnalysisSnapshot));
}
