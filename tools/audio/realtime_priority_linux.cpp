#include "tools/audio/realtime_priority.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>

namespace {

// Above ordinary real-time work and below the kernel's own threads.
constexpr int kPriority = 40;

}  // namespace

// The policy goes with the thread: nothing to keep.
struct RealTimePriority::State {};

RealTimePriority::RealTimePriority() {
    sched_param param{};
    param.sched_priority = kPriority;
    int err = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    text_ = err == 0 ? "granted (SCHED_FIFO " + std::to_string(kPriority) + ")"
                     : std::string("not granted: ") + std::strerror(err);
}

RealTimePriority::~RealTimePriority() = default;
