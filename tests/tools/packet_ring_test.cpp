#include "tools/apo-host/packet_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Every packet arrives once and in order however the two sides' speeds differ, wherever the
// writer's mark lies and however many of the waiting packets it gives back at once: each side
// reads the other's index only now and then, and a stale reading must never let the producer
// overwrite a slot the writer has not taken, nor the writer take one twice, nor sleep on packets
// it was not woken for. The slots lie back to back but at the ring's end.
TEST(PacketRing, EveryPacketOnceInOrderWhicheverSideIsSlower) {
    constexpr size_t kPackets = 2000;
    struct Case {
        size_t slots;
        size_t mark;
        int producerPauseEvery;  // a short sleep after every Nth packet, 0 for none
        int consumerPauseEvery;
        size_t popsAtMost;  // packets given back at once, 0 for all that wait
    };
    const Case cases[] = {{4, 1, 0, 7, 0},   {4, 2, 5, 0, 1},   {16, 5, 0, 0, 0},  {5, 3, 3, 11, 2},
                          {16, 16, 0, 0, 0}, {200, 5, 0, 3, 0}, {200, 5, 2, 0, 3}, {200, 5, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slots << " slots, mark " << c.mark << ", pauses " << c.producerPauseEvery
                                        << "/" << c.consumerPauseEvery << ", pops " << c.popsAtMost);
        PacketRing ring(c.slots, 2, c.mark);
        std::thread producer([&] {
            for (size_t i = 0; i < kPackets; ++i) {
                RingSlot& slot = ring.Free();
                slot.samples[0] = float(i);
                slot.samples[1] = -float(i);
                slot.frames = i;
                ring.Push();
                if (c.producerPauseEvery && i % c.producerPauseEvery == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            ring.Close();
        });
        std::vector<size_t> seen;
        bool samplesMatch = true;
        bool backToBack = true;
        while (size_t waiting = ring.Next()) {
            const size_t taken = c.popsAtMost ? std::min(waiting, c.popsAtMost) : waiting;
            for (size_t i = 0; i < taken; ++i) {
                const RingSlot& slot = ring.Waiting(i);
                seen.push_back(slot.frames);
                samplesMatch = samplesMatch && slot.samples[0] == float(slot.frames) &&
                               slot.samples[1] == -float(slot.frames);
                if (i + 1 < waiting && (slot.frames + 1) % c.slots != 0)
                    backToBack = backToBack && ring.Waiting(i + 1).samples == slot.samples + 2;
                if (c.consumerPauseEvery && seen.size() % c.consumerPauseEvery == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            ring.Pop(taken);
        }
        producer.join();
        ASSERT_EQ(seen.size(), kPackets);
        for (size_t i = 0; i < kPackets; ++i) ASSERT_EQ(seen[i], i);
        EXPECT_TRUE(samplesMatch);
        EXPECT_TRUE(backToBack);
    }
}

// The writer, once it has taken every packet and sleeps, is woken only when the mark is reached,
// then takes all that wait, and at the close takes what is left. Each step gives the writer time
// to take what it may, or to fall asleep.
TEST(PacketRing, WriterWokenAtTheMarkAndAtTheClose) {
    constexpr size_t kMark = 3;
    PacketRing ring(8, 1, kMark);
    std::atomic<size_t> taken{0};
    std::thread writer([&] {
        while (size_t waiting = ring.Next()) {
            ring.Pop(waiting);
            taken.fetch_add(waiting);
        }
    });
    auto push = [&](size_t packets) {
        for (size_t i = 0; i < packets; ++i) {
            ring.Free();
            ring.Push();
        }
    };
    auto takenAfterAWhile = [&](size_t expected) {
        for (int i = 0; i < 5000 && taken.load() < expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return taken.load();
    };

    push(kMark);
    EXPECT_EQ(takenAfterAWhile(kMark), kMark);
    push(kMark - 1);
    EXPECT_EQ(takenAfterAWhile(kMark), kMark);
    push(1);
    EXPECT_EQ(takenAfterAWhile(2 * kMark), 2 * kMark);
    push(kMark - 1);
    ring.Close();
    writer.join();
    EXPECT_EQ(taken.load(), 3 * kMark - 1);
}

}  // namespace
