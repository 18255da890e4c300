// Ctrl+C and its kin turned into a flag that the tool's loops look at, so that an interrupted
// run still cleans up (unlocks, unregisters, removes its unfinished outputs). One per process.
// Linux: SIGINT, SIGTERM and SIGHUP (the terminal closed; left ignored under nohup), without
// SA_RESTART, so that a wait on a pipe or a sleep ends with the interrupt. Windows: Ctrl+C,
// Ctrl+Break and the console's close; a closed console ends the process when its handler returns
// (at most about 5 s later), so the handler waits until the tool has cleaned up.
#pragma once

#include <atomic>
#include <thread>

// What a write the system refuses does: to a pipe whose reader went away, or past the file size
// limit (ulimit -f). Windows knows only the failed write.
enum class RefusedWrites {
    EndTheProcess,  // Linux's SIGPIPE and SIGXFSZ as by default
    FailTheWrite,   // both ignored, the write fails with EPIPE or EFBIG: for a tool that must not die
                    // with temporary files behind
};

class InterruptCatcher {
public:
    explicit InterruptCatcher(RefusedWrites refusedWrites);
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
    // The tool has cleaned up: a console being closed may end the process now.
    ~InterruptCatcher();

    // Set from the handlers once an interrupt came.
    const std::atomic<bool>& Interrupted() const;
    // What the first interrupt was, for a person: "Ctrl+C", "SIGTERM", ...; "" before any.
    static const char* Cause();
};

// Ends the system call `thread` is blocked in (a device's read of a stalled FIFO), as an
// interrupt ends the main thread's: Linux signals it (SIGURG, caught doing nothing, without
// SA_RESTART, once an InterruptCatcher exists); on Windows every wait of the tools is bounded,
// and nothing is needed. Call again until the thread has seen the interrupt: a signal that came
// just before the call began does not end it.
void EndBlockingCall(std::thread& thread);
