// When the offline host lets the analysis thread run a pass. Its waits are relative, 200 ms each,
// so in audio time: after the first buffer whose end reaches rate / 5 frames, then after the first
// buffer whose end reaches the end of the previous pass's buffer plus rate / 5 frames.
#pragma once

#include "platform/types.h"

class PassSchedule {
public:
    explicit PassSchedule(UINT32 rate) : rate_(rate) {}
    // Called with the end frame of each buffer in turn; true when a pass follows this buffer.
    bool PassAfter(uint64_t bufferEnd);

private:
    UINT32 rate_;
    uint64_t lastPassEnd_ = 0;
};
