#include "tools/apo-host/packet_ring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Every packet arrives once and in order however the two sides' speeds differ: each side reads
// the other's index only now and then, and a stale reading must never let the producer overwrite
// a slot the writer has not taken, nor the writer take one twice.
TEST(PacketRing, EveryPacketOnceInOrderWhicheverSideIsSlower) {
    constexpr size_t kPackets = 2000;
    struct Case {
        size_t slots;
        int producerPauseEvery;  // a short sleep after every Nth packet, 0 for none
        int consumerPauseEvery;
    };
    const Case cases[] = {{4, 0, 7}, {4, 5, 0}, {16, 0, 0}, {5, 3, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots);
        PacketRing ring(c.slots, 2);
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

}  // namespace
