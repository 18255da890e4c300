#include "tools/apo-host/packet_ring.h"

PacketRing::PacketRing(size_t slots, size_t samplesPerSlot) : slots_(slots) {
    for (RingSlot& slot : slots_) slot.samples.resize(samplesPerSlot);
}

RingSlot& PacketRing::Free() {
    const size_t pushed = pushed_.load(std::memory_order_relaxed);
    for (size_t popped = popped_.load(std::memory_order_acquire); pushed - popped == slots_.size();
         popped = popped_.load(std::memory_order_acquire))
        popped_.wait(popped, std::memory_order_acquire);
    return slots_[pushed % slots_.size()];
}

void PacketRing::Push() {
    const size_t pushed = pushed_.fetch_add(1, std::memory_order_release) + 1;
    if (pushed - popped_.load(std::memory_order_relaxed) == slots_.size() / 2) filled_.release();
}

void PacketRing::Close() {
    closed_.store(true, std::memory_order_release);
    filled_.release();
}

RingSlot* PacketRing::Next() {
    const size_t popped = popped_.load(std::memory_order_relaxed);
    for (;;) {
        // The close is read first: a packet pushed before it is then seen.
        const bool closed = closed_.load(std::memory_order_acquire);
        if (pushed_.load(std::memory_order_acquire) != popped) return &slots_[popped % slots_.size()];
        if (closed) return nullptr;
        (void)filled_.try_acquire_for(kLook);
    }
}

void PacketRing::Pop() {
    popped_.fetch_add(1, std::memory_order_release);
    popped_.notify_one();
}
