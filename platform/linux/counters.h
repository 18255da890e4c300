// The per-thread counters behind layer::ThisThreadCounts.
#pragma once

namespace platform_linux {

// Every layer operation calls this once on entry.
void CountSystemCall();
void CountLock();
void CountAllocation();

// Zeroes the counters of every thread.
void ResetCounters();

}  // namespace platform_linux
