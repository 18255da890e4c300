// The platform's real-time scheduling for the calling thread, as the audio engine's own thread has
// it: Linux SCHED_FIFO, Windows MMCSS "Pro Audio" through avrt where the system has it. Made on the
// thread it is for, undone when it goes (on Linux with the thread); a refusal is no failure, only
// said.
#pragma once

#include <memory>
#include <string>

class RealTimePriority {
public:
    RealTimePriority();
    RealTimePriority(const RealTimePriority&) = delete;
    RealTimePriority& operator=(const RealTimePriority&) = delete;
    ~RealTimePriority();

    // "granted (...)" or "not granted: WHY".
    const std::string& Text() const { return text_; }

private:
    struct State;  // what the platform gives to undo it, where it gives something
    std::string text_;
    std::unique_ptr<State> state_;
};
