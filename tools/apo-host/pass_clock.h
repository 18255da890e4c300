// How the host paces the analysis thread's passes and sees what they publish.
// Linux: an offline run moves the layer's manual clock one analysis period at a time and waits
// for the thread to wait again; the log hears every value set on the store.
// Windows: the thread waits on the real clock, and no store tells of a value set on it, so the
// host reads the records back from the endpoint store; an offline run hands over one period of
// audio, then waits until that pass has published before it hands over more. The thread wakes
// 200 ms after its last pass whatever the host does, so a run whose handover of a period does not
// end in time fails rather than log a pass that saw part of it.
#pragma once

#include <memory>

#include "tools/apo-host/host_endpoint.h"
#include "tools/apo-host/record_log.h"

// offline: as fast as it goes, one analysis pass per 200 ms of audio, the records a pure function
// of the input; realtime: a buffer every buffer period, on wall time.
enum class Pace { Offline, Realtime };

class PassClock {
public:
    // Before the effect is created; the endpoint and the log outlive the clock.
    PassClock(Pace pace, HostEndpoint& endpoint, RecordLog& log);
    PassClock(const PassClock&) = delete;
    PassClock& operator=(const PassClock&) = delete;
    ~PassClock();

    // Offline, just before the lock, which starts the analysis thread.
    void BeforeLock();
    // Offline, after the lock: whether an analysis thread came to run the passes (on Windows,
    // where nothing tells, it is taken to have come).
    bool AwaitThread();
    // Offline, after the buffer that completes an analysis period: that pass, run and published.
    // ToolError when it does not finish, or when it may have come before that buffer was handed over.
    void RunPass();
    // After every buffer, and once after the unlock with `atUnlock`: the records the store did
    // not tell of.
    void Look(bool atUnlock);

private:
    struct State;  // the platform's own
    std::unique_ptr<State> state_;
};
