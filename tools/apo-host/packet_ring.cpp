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

void PacketRing::Push() { pushed_.fetch_add(1, std::memory_order_release); }

void PacketRing::Close() { closed_.store(true, std::memory_order_release); }

RingSlot* PacketRing::Filled() {
    const size_t popped = popped_.load(std::memory_order_relaxed);
    if (pushed_.load(std::memory_order_acquire) == popped) return nullptr;
    return &slots_[popped % slots_.size()];
}

void PacketRing::Pop() {
    popped_.fetch_add(1, std::memory_order_release);
    popped_.notify_one();
}

bool PacketRing::Done() const {
    // Closed is read first: a packet pushed before the close is then seen as pushed.
    return closed_.load(std::memory_order_acquire) &&
           pushed_.load(std::memory_order_acquire) == popped_.load(std::memory_order_relaxed);
}
