#include "platform/linux/counters.h"

#include <atomic>

#include "platform/controls.h"

namespace platform_linux {

namespace {

// A reset bumps the generation; each thread zeroes its own counts when it sees a new one, so no
// thread has to reach into another's storage.
std::atomic<unsigned> gGeneration{0};

struct ThreadCounts {
    unsigned generation = 0;
    layer::CallCounts counts{};
};

ThreadCounts& Current() {
    thread_local ThreadCounts counts;
    unsigned generation = gGeneration.load(std::memory_order_relaxed);
    if (counts.generation != generation) {
        counts.generation = generation;
        counts.counts = {};
    }
    return counts;
}

}  // namespace

void CountSystemCall() { ++Current().counts.systemCalls; }
void CountLock() { ++Current().counts.locks; }
void CountAllocation() { ++Current().counts.allocations; }

void ResetCounters() { gGeneration.fetch_add(1, std::memory_order_relaxed); }

}  // namespace platform_linux

namespace layer {

CallCounts ThisThreadCounts() { return platform_linux::Current().counts; }

}  // namespace layer
