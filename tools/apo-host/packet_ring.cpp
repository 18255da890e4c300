/*
 * Passes slots round a ring by two counters that only grow; a slot's place is its count modulo the
 * number of slots, and the difference of the counters is the fill.
 */
#include "tools/apo-host/packet_ring.h"

PacketRing::PacketRing(size_t slots, size_t samplesPerSlot) : slots_(slots) {
    for (RingSlot& slot : slots_) slot.samples.resize(samplesPerSlot);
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
    pushed_.store(pushed, std::memory_order_release);
    // Half a ring by the last look: look again, and wake the writer if it is so.
    if (pushed - poppedSeen_ < slots_.size() / 2) return;
    poppedSeen_ = popped_.load(std::memory_order_acquire);
    // With 8 slots, the fourth packet not yet taken wakes the writer.
    if (pushed - poppedSeen_ >= slots_.size() / 2) filled_.release();
}

void PacketRing::Close() {
    // Set before the release, so that a writer woken by it finds the ring closed.
    closed_.store(true, std::memory_order_release);
    filled_.release();
}

RingSlot* PacketRing::Next() {
    const size_t popped = popped_.load(std::memory_order_relaxed);
    while (pushedSeen_ == popped) {
        // The close is read first: a packet pushed before it is then seen.
        const bool closed = closed_.load(std::memory_order_acquire);
        pushedSeen_ = pushed_.load(std::memory_order_acquire);
        if (pushedSeen_ != popped) break;
        if (closed) return nullptr;
        (void)filled_.try_acquire_for(kLook);
    }
    return &slots_[popped % slots_.size()];
}

void PacketRing::Pop() {
    // The release makes the writer's reads of the slot come before the producer's refilling of it.
    popped_.store(popped_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    popped_.notify_one();
}
