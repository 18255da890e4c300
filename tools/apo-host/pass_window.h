// Whether an offline pass on the real clock (Windows) saw the whole of its period. The analysis
// thread waits 200 ms from the moment its last record reached the store; the host cannot see that
// moment, only reads that did not find the record yet, so it counts from the last of them, and
// keeps 20 ms of the wait for a timer that ends it a tick early.
#pragma once

#include <chrono>

class PassWindow {
public:
    using Clock = std::chrono::steady_clock;

    // From a moment no later than the thread began its wait: before the lock, for the first pass.
    explicit PassWindow(Clock::time_point waitFrom) : waitFrom_(waitFrom) {}

    // The earliest the thread can take its period.
    Clock::time_point Wake() const;
    // ToolError when the period's last buffer was handed over after Wake(): the pass may see part
    // of it.
    void CheckHandedOver(Clock::time_point handedOver) const;
    // The pass's record was found at `seen`, and the last read that did not find it began at
    // `unseen`; the thread's next wait began after both Wake() and `unseen`. ToolError when the
    // record came before Wake(): the thread does not wait as long as the host counts on.
    void Published(Clock::time_point seen, Clock::time_point unseen);

private:
    Clock::time_point waitFrom_;
};
