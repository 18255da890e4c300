#include "tools/apo-host/packet_ring.h"

PacketRing::PacketRing(size_t slots, size_t samplesPerSlot, size_t mark)
    : samples_(slots * samplesPerSlot), slots_(slots), mark_(mark) {
    for (size_t i = 0; i < slots; ++i) slots_[i].samples = samples_.data() + i * samplesPerSlot;
}

RingSlot& PacketRing::Free() {
    const size_t pushed = pushed_.load(std::memory_order_relaxed);
    while (pushed - poppedSeen_ == slots_.size()) {
        poppedSeen_ = popped_.load(std::memory_order_acquire);
        // Returns only once `popped_` differs from the value seen, so a pop just before the wait
        // is not missed.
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
    // Set before the release, so that a writer woken by it finds the ring closed.
    closed_.store(true, std::memory_order_release);
    filled_.release();
}

size_t PacketRing::Next() {
    const size_t popped = popped_.load(std::memory_order_relaxed);
    while (pushedSeen_ == popped) {
        // The close is read first: a packet pushed before it is then seen.
        const bool closed = closed_.load(std::memory_order_acquire);
        pushedSeen_ = pushed_.load();
        if (pushedSeen_ != popped) break;
        if (closed) return 0;
        filled_.acquire();
    }
    return pushedSeen_ - popped;
}

const RingSlot& PacketRing::Waiting(size_t i) const {
    return slots_[(popped_.load(std::memory_order_relaxed) + i) % slots_.size()];
}

void PacketRing::Pop(size_t packets) {
    popped_.store(popped_.load(std::memory_order_relaxed) + packets);
    popped_.notify_one();
}
