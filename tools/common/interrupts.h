// Ctrl+C and its kin turned into a flag that the tool's loops look at, so that an interrupted
// run still cleans up (unlocks, unregisters, removes its unfinished outputs). One per process.
// Linux: SIGINT and SIGTERM, without SA_RESTART, so that a wait on a pipe or a sleep ends with
// the interrupt. Windows: Ctrl+C, Ctrl+Break and the console's close; a closed console
// ends the process when its handler returns (at most about 5 s later), so the handler waits
// until the tool has cleaned up.
#pragma once

#include <atomic>

// What a write to a pipe whose reader went away does. Windows knows only the failed write.
enum class BrokenPipes {
    EndTheProcess,  // Linux's SIGPIPE as by default
    FailTheWrite,   // SIGPIPE ignored: for a tool that must not die with temporary files behind
};

class InterruptCatcher {
public:
    explicit InterruptCatcher(BrokenPipes brokenPipes);
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
    // The tool has cleaned up: a console being closed may end the process now.
    ~InterruptCatcher();

    // Set from the handlers once an interrupt came.
    const std::atomic<bool>& Interrupted() const;
};
