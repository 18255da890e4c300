// Processed packets handed from a live stream's thread to the host's main thread, which writes
// them out: one producer, one consumer, slots allocated up front. The stream's thread never
// allocates or locks; it waits only when the writer is a whole ring behind.
#pragma once

#include <atomic>
#include <cstddef>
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

    // Consumer: the oldest packet not yet taken, or null; Pop gives its slot back.
    RingSlot* Filled();
    void Pop();
    // Consumer: closed, and every packet taken.
    bool Done() const;

private:
    std::vector<RingSlot> slots_;
    std::atomic<size_t> pushed_{0};
    std::atomic<size_t> popped_{0};
    std::atomic<bool> closed_{false};
};
