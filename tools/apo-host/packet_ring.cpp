#include "tools/apo-host/packet_ring.h"

PacketRing::PacketRing(size_t slots, size_t samplesPerSlot, size_t mark) : slots_(slots), mark_(mark) {
    for (RingSlot& slot : slots_) slot.samples.resize(samplesPerSlot);
}

RingSlot& PacketRing::Free() {
    const size_t pushed = pushed_.load(std::memory_order_relaxed);
    while (pushed - poppedSeen_ == slots_.size()) {
        poppedSeen_ = popped_.load(std::memory_order_acquire);
        if (pushed - poppedSeen_ == slots_.size()) popped_.wait(poppedSeen_, std::memory_order_acquire);
    }
    return slots_[pushed % slots_.size()];
}

void PacketRing::Push() {
    const size_t pushed = pushed_.load(std::memory_order_relaxed) + 1;
    pushed_.store(pushed);
    // Fewer than the mark wait by the last look: fewer wait now.
    if (pushed - poppedSeen_ < mark_) return;
    poppedSeen_ = popped_.load();
    // A writer that has not yet taken all it was last woken for is awake, and takes these too.
    if (pushed - poppedSeen_ >= mark_ && poppedSeen_ >= woken_) {
        woken_ = pushed;
        filled_.release();
    }
}

void PacketRing::Close() {
    closed_.store(true, std::memory_order_release);
    filled_.release();
}

RingSlot* PacketRing::Next() {
    const size_t popped = popped_.load(std::memory_order_relaxed);
    while (pushedSeen_ == popped) {
        // The close is read first: a packet pushed before it is then seen.
        const bool closed = closed_.load(std::memory_order_acquire);
        pushedSeen_ = pushed_.load();
        if (pushedSeen_ != popped) break;
        if (closed) return nullptr;
        filled_.acquire();
    }
    return &slots_[popped % slots_.size()];
}

void PacketRing::Pop() {
    popped_.store(popped_.load(std::memory_order_relaxed) + 1);
    popped_.notify_one();
}
