// Processed packets handed from a live stream's thread to the host's main thread, which writes
// them out: one producer, one consumer, the slots allocated up front, back to back in one buffer
// so that the writer can write the packets that wait in one piece. The stream's thread never
// allocates or locks. Each side keeps its last reading of the other's index and reads the index
// again only when that reading says the ring is full (or empty), or, for the producer, that the
// writer may lag `mark` packets, so that most packets cost no load of a line the other core wrote.
// The writer sleeps until `mark` packets wait for it, or the close: the stream's thread wakes it
// once each time the count reaches the mark, not once per packet, and never while the writer is
// still taking the packets it was woken for. The stream's thread waits only when the writer is a
// whole ring behind.
#pragma once

#include <atomic>
#include <cstddef>
#include <semaphore>
#include <vector>

struct RingSlot {
    float* samples;  // room for a period of processed frames, right after the slot before
    size_t frames = 0;
    double apoProcessSeconds = 0;
};

class PacketRing {
public:
    // `mark` from 1 to `slots`.
    PacketRing(size_t slots, size_t samplesPerSlot, size_t mark);

    // Producer: the slot to fill, once one is free; Push hands it on.
    RingSlot& Free();
    void Push();
    // Producer: no more packets come.
    void Close();

    // Consumer: how many packets wait, once the writer has been woken for them; 0 when closed and
    // every packet taken. Waiting(0) is the oldest of them. Pop gives the oldest `packets` slots
    // back.
    size_t Next();
    const RingSlot& Waiting(size_t i) const;
    void Pop(size_t packets);

private:
    std::vector<float> samples_;
    std::vector<RingSlot> slots_;
    size_t mark_;
    // Each index written by one side only, on a line of its own, with the other side's last
    // reading of it beside it. The producer's store of `pushed_` and its reading of `popped_`
    // before a wake, and the consumer's store of `popped_` and its reading of `pushed_` before it
    // sleeps, are sequentially consistent: one of the two sides sees the other's store, so the
    // writer never sleeps on a packet the producer did not wake it for.
    alignas(64) std::atomic<size_t> pushed_{0};
    size_t poppedSeen_ = 0;
    size_t woken_ = 0;  // packets pushed when the producer last woke the writer
    alignas(64) std::atomic<size_t> popped_{0};
    size_t pushedSeen_ = 0;
    alignas(64) std::atomic<bool> closed_{false};
    std::counting_semaphore<> filled_{0};
};
