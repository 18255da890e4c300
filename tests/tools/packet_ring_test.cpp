#include "tools/apo-host/packet_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Every packet arrives once and in order however the two sides' speeds differ and wherever the
// writer's mark lies: each side reads the other's index only now and then, and a stale reading
// must never let the producer overwrite a slot the writer has not taken, nor the writer take one
// twice, nor sleep on packets it was not woken for.
TEST(PacketRing, EveryPacketOnceInOrderWhicheverSideIsSlower) {
    constexpr size_t kPackets = 2000;
    struct Case {
        size_t slots;
        size_t mark;
        int producerPauseEvery;  // a short sleep after every Nth packet, 0 for none
        int consumerPauseEvery;
    };
    const Case cases[] = {{4, 1, 0, 7},   {4, 2, 5, 0},   {16, 5, 0, 0},  {5, 3, 3, 11},
                          {16, 16, 0, 0}, {200, 5, 0, 3}, {200, 5, 2, 0}, {200, 5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slots << " slots, mark " << c.mark << ", pauses " << c.producerPauseEvery
                                        << "/" << c.consumerPauseEvery);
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
        while (RingSlot* slot = ring.Next()) {
            seen.push_back(slot->frames);
            samplesMatch = samplesMatch && slot->samples[0] == float(slot->frames) &&
                           slot->samples[1] == -float(slot->frames);
            ring.Pop();
            if (c.consumerPauseEvery && seen.size() % c.consumerPauseEvery == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        producer.join();
        ASSERT_EQ(seen.size(), kPackets);
        for (size_t i = 0; i < kPackets; ++i) ASSERT_EQ(seen[i], i);
        EXPECT_TRUE(samplesMatch);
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
        while (ring.Next()) {
            ring.Pop();
            taken.fetch_add(1);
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
