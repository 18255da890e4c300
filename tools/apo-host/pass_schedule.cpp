#include "tools/apo-host/pass_schedule.h"

bool PassSchedule::PassAfter(uint64_t bufferEnd) {
    // In fifths of a frame, so that rates not divisible by 5 stay exact.
    if (bufferEnd * 5 < lastPassEnd_ * 5 + rate_) return false;
    lastPassEnd_ = bufferEnd;
    return true;
}
