// How the host paces the analysis thread's passes; what they publish reaches the log through the
// endpoint (HostEndpoint), not through the clock.
// Linux: an offline run moves the layer's manual clock one analysis period at a time and waits
// for the thread to wait again.
// Windows: the thread waits on the real clock; an offline run hands over one period of audio,
// then waits until the endpoint has that pass's record before it hands over more. The thread
// wakes 200 ms after its last pass whatever the host does, so a run whose handover of a period
// does not end in time fails rather than log a pass that saw part of it.
#pragma once

#include <memory>

#include "platform/types.h"

class HostEndpoint;

// offline: as fast as it goes, one analysis pass per 200 ms of audio, the records a pure function
// of the input; realtime: a buffer every buffer period, on wall time.
enum class Pace { Offline, Realtime };

// When the offline host lets the analysis thread run a pass. Its waits are relative, 200 ms each,
// so in audio time: after the first buffer whose end reaches rate / 5 frames, then after the first
// buffer whose end reaches the end of the previous pass's buffer plus rate / 5 frames.
class PassSchedule {
public:
    explicit PassSchedule(UINT32 rate) : rate_(rate) {}
    // Called with the end frame of each buffer in turn; true when a pass follows this buffer.
    bool PassAfter(uint64_t bufferEnd) {
        // In fifths of a frame, so that rates not divisible by 5 stay exact.
        if (bufferEnd * 5 < lastPassEnd_ * 5 + rate_) return false;
        lastPassEnd_ = bufferEnd;
        return true;
    }

private:
    UINT32 rate_;
    uint64_t lastPassEnd_ = 0;
};

class PassClock {
public:
    // Before the effect is created.
    explicit PassClock(Pace pace);
    PassClock(const PassClock&) = delete;
    PassClock& operator=(const PassClock&) = delete;
    ~PassClock();

    // Offline, just before the lock, which starts the analysis thread.
    void BeforeLock();
    // Offline, after the lock: whether an analysis thread came to run the passes (on Windows,
    // where nothing tells, it is taken to have come).
    bool AwaitThread();
    // Offline, after the buffer that completes an analysis period: that pass, run and its record
    // in the endpoint's hands. ToolError when it does not finish, or when it may have come before
    // that buffer was handed over.
    void RunPass(HostEndpoint& endpoint);

private:
    struct State;  // the platform's own
    std::unique_ptr<State> state_;
};
