// The platform's real-time scheduling for the calling thread, as the audio engine's own thread has
// it: Linux SCHED_FIFO, Windows MMCSS "Pro Audio" through avrt where the system has it. Made on the thread it is for,
// undone when it goes; a refusal is no failure, only said.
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
    std::string text_;
    void* handle_ = nullptr;  // the platform's own, where it gives one
};
