#include "engine/frame_history.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Everything the two threads share is atomic. The writer publishes how far it may write before
// it stores a slot and how far it has written after (a release). A reader acquires how far the
// writer has written, copies those frames oldest first, and after each frame checks that the
// writer has not yet claimed the frame that reuses its slot: the writer overwrites oldest first
// too, so the reader only has to stay ahead of it.
//
// The check holds only if a reader that loads a slot's newer value also sees the claim made
// before it, so slot stores are releases and slot loads acquires. Relaxed slots with fences would
// do too, but ThreadSanitizer cannot follow fences. On x86 these releases and
// acquires are plain moves, so the writer pays nothing for them.
//
// With one or two channels a slot holds only the channel values, and the reader works the mix
// out with the writer's formula; with more the writer stores the mix beside them.

static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);

namespace {

constexpr int kReadAttempts = 4;

uint64_t PairOf(float channel0, float channel1) {
    return uint64_t(std::bit_cast<uint32_t>(channel0)) | uint64_t(std::bit_cast<uint32_t>(channel1)) << 32;
}

float Channel0Of(uint64_t pair) { return std::bit_cast<float>(uint32_t(pair)); }
float Channel1Of(uint64_t pair) { return std::bit_cast<float>(uint32_t(pair >> 32)); }

// A sum of a few floats is far from double's range limits, so dividing it by a power of two is
// exact: for such channel counts float(sum * (32768 / channels)) has the bits of
// float(sum / channels * 32768), without a division.
bool IsPowerOfTwo(UINT32 n) { return (n & (n - 1)) == 0; }

// NaN never becomes a peak.
float Larger(float peak, float sample) {
    float magnitude = std::fabs(sample);
    return magnitude > peak ? magnitude : peak;
}

// The stores are the whole cost of these two loops; unrolled, they issue back to back.
void StoreMono(const float* frames, UINT32 frameCount, std::atomic<uint64_t>* pairs) {
#pragma GCC unroll 4
    for (size_t i = 0; i < frameCount; ++i) pairs[i].store(PairOf(frames[i], frames[i]), std::memory_order_release);
}

// A stereo frame's eight bytes are its pair as they lie, read in one load.
static_assert(std::endian::native == std::endian::little);

void StoreStereo(const float* frames, UINT32 frameCount, std::atomic<uint64_t>* pairs) {
#pragma GCC unroll 4
    for (size_t i = 0; i < frameCount; ++i) {
        uint64_t pair;
        std::memcpy(&pair, frames + 2 * i, sizeof(pair));
        pairs[i].store(pair, std::memory_order_release);
    }
}

// mixOf turns the double sum of a frame's channels into its mix.
template <typename MixOf>
void StoreMany(const float* frames, UINT32 channels, UINT32 frameCount, std::atomic<uint64_t>* pairs,
               std::atomic<float>* mixes, MixOf mixOf) {
    for (UINT32 i = 0; i < frameCount; ++i) {
        const float* frame = frames + size_t(i) * channels;
        double sum = double(frame[0]);
        for (UINT32 c = 1; c < channels; ++c) sum = sum + double(frame[c]);
        mixes[i].store(mixOf(sum), std::memory_order_release);
        pairs[i].store(PairOf(frame[0], frame[1]), std::memory_order_release);
    }
}

}  // namespace

CFrameHistory::CFrameHistory(UINT32 channels)
    : u32Channels(channels),
      bManyChannels(channels > 2),
      dMixScale(32768.0 / double(channels)),
      bScaleIsExact(IsPowerOfTwo(channels)) {}

void CFrameHistory::StoreRun(const float* frames, UINT32 slot, UINT32 frameCount) {
    std::atomic<uint64_t>* pairs = u64Channels + slot;
    std::atomic<float>* mixes = fMixes + slot;
    if (u32Channels == 1) {
        StoreMono(frames, frameCount, pairs);
    } else if (u32Channels == 2) {
        StoreStereo(frames, frameCount, pairs);
    } else if (bScaleIsExact) {
        const double scale = dMixScale;
        StoreMany(frames, u32Channels, frameCount, pairs, mixes, [scale](double sum) { return float(sum * scale); });
    } else {
        const double channels = double(u32Channels);
        StoreMany(frames, u32Channels, frameCount, pairs, mixes,
                  [channels](double sum) { return float(sum / channels * 32768.0); });
    }
}

void CFrameHistory::Append(const float* frames, UINT32 frameCount) {
    uint64_t written = u64Written.load(std::memory_order_relaxed);
    uint64_t end = written + frameCount;
    u64Claimed.store(end, std::memory_order_relaxed);
    // Frames that leave the window within this buffer are never read.
    UINT32 skipped = frameCount > kAnalysisFrames ? frameCount - kAnalysisFrames : 0;
    const float* kept = frames + size_t(skipped) * u32Channels;
    UINT32 keptCount = frameCount - skipped;
    UINT32 slot = UINT32(written + skipped) & (kCapacity - 1);
    UINT32 beforeWrap = std::min(keptCount, kCapacity - slot);
    StoreRun(kept, slot, beforeWrap);
    StoreRun(kept + size_t(beforeWrap) * u32Channels, 0, keptCount - beforeWrap);
    u64Written.store(end, std::memory_order_release);
}

void CFrameHistory::Clear() {
    uint64_t written = u64Written.load(std::memory_order_relaxed);
    uint64_t end = written + kAnalysisFrames;
    u64Claimed.store(end, std::memory_order_relaxed);
    for (uint64_t frame = written; frame < end; ++frame) {
        UINT32 slot = UINT32(frame) & (kCapacity - 1);
        fMixes[slot].store(0.0f, std::memory_order_release);
        u64Channels[slot].store(PairOf(0.0f, 0.0f), std::memory_order_release);
    }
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
        UINT32 slot = UINT32(frame) & (kCapacity - 1);
        uint64_t pair = u64Channels[slot].load(std::memory_order_acquire);
        float channel0 = Channel0Of(pair);
        float channel1 = Channel1Of(pair);
        float mix;
        if (bManyChannels) {
            mix = fMixes[slot].load(std::memory_order_acquire);
        } else {
            // One or two channels: both powers of two.
            double sum = u32Channels == 1 ? double(channel0) : double(channel0) + double(channel1);
            mix = float(sum * dMixScale);
        }
        snapshot->fSamples[missing + UINT32(frame - oldest)] = mix;
        peak0 = Larger(peak0, channel0);
        peak1 = Larger(peak1, channel1);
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
