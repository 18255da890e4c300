// The task allocator: CoTaskMemAlloc and CoTaskMemFree, with injected failures and a live count.
#include "platform/linux/task_memory.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

#include "platform/controls.h"
#include "platform/linux/counters.h"

namespace platform_linux {

namespace {

// Each block carries the reset generation it was allocated in, so that a block from before a
// reset does not count against the live total after it.
struct alignas(std::max_align_t) BlockHeader {
    unsigned generation;
};

std::atomic<unsigned> gGeneration{0};
std::atomic<unsigned> gFailuresLeft{0};
std::atomic<long> gLive{0};

bool TakeFailure() {
    unsigned left = gFailuresLeft.load();
    while (left > 0)
        if (gFailuresLeft.compare_exchange_weak(left, left - 1)) return true;
    return false;
}

}  // namespace

void* TaskAlloc(SIZE_T size) {
    CountAllocation();
    if (TakeFailure()) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header) return nullptr;
    header->generation = gGeneration.load();
    ++gLive;
    return header + 1;
}

void TaskFree(void* block) {
    if (!block) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    if (header->generation == gGeneration.load()) --gLive;
    std::free(header);
}

void ResetTaskMemory() {
    ++gGeneration;
    gFailuresLeft = 0;
    gLive = 0;
}

}  // namespace platform_linux

LPVOID CoTaskMemAlloc(SIZE_T cb) {
    platform_linux::CountSystemCall();
    return platform_linux::TaskAlloc(cb);
}

void CoTaskMemFree(LPVOID pv) {
    platform_linux::CountSystemCall();
    platform_linux::TaskFree(pv);
}

namespace layer {

void FailNextTaskAllocs(unsigned count) { platform_linux::gFailuresLeft = count; }

long LiveTaskAllocs() { return platform_linux::gLive.load(); }

}  // namespace layer
