// Processed packets handed from a live stream's thread to the host's main thread, which writes
// them out: one producer, one consumer, slots allocated up front. The stream's thread never
// allocates or locks. Each side keeps its last reading of the other's index and reads the index
// again only when that reading says the ring is full (or empty), or, for the producer, half full,
// so that most packets cost no load of a line the other core wrote. The stream's thread wakes the
// writer when it finds half the ring filled, or at the close, so that a fast device pays for no
// wake-up per packet; it waits only when the writer is a whole ring behind. The writer looks on
// its own every few milliseconds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <semaphore>
#include <vector>

struct RingSlot {
    std::vector<float> samples;  // a period of processed frames
    size_t frames = 0;
    double apoProcessSeconds = 0;
};

class PacketRing {
public:
    PacketRing(size_t slots, size_t samplesPerSlot);

    // Producer: the slot to fill, once one is free; Push hands it on.
    RingSlot& Free();
    void Push();
    // Producer: no more packets come.
    void Close();

    // Consumer: the oldest packet not yet taken, once there is one; null when closed and every
    // packet taken. Pop gives its slot back.
    RingSlot* Next();
    void Pop();

private:
    static constexpr std::chrono::milliseconds kLook{5};

    std::vector<RingSlot> slots_;
    // Each index written by one side only, on a line of its own, with the other side's last
    // reading of it beside it.
    alignas(64) std::atomic<size_t> pushed_{0};
    size_t poppedSeen_ = 0;
    alignas(64) std::atomic<size_t> popped_{0};
    size_t pushedSeen_ = 0;
    alignas(64) std::atomic<bool> closed_{false};
    std::counting_semaphore<> filled_{0};
};
