#include <gtest/gtest.h>

#include <vector>

#include "tools/apo-host/pass_clock.h"

namespace {

struct Case {
    UINT32 rate;
    uint64_t buffer;
    uint64_t frames;
    std::vector<uint64_t> passEnds;  // end frames of the buffers after which a pass runs
};

std::vector<uint64_t> PassEnds(const Case& c) {
    PassSchedule schedule(c.rate);
    std::vector<uint64_t> ends;
    for (uint64_t end = 0; end < c.frames;) {
        end = std::min(end + c.buffer, c.frames);
        if (schedule.PassAfter(end)) ends.push_back(end);
    }
    return ends;
}

TEST(PassSchedule, PassesFollowTheBuffersThatCompleteEachPeriod) {
    const Case cases[] = {
        // The buffer divides rate / 5: a pass after every (rate / 5) / buffer buffers.
        {48000, 480, 48000, {9600, 19200, 28800, 38400, 48000}},
        {48000, 9600, 48000, {9600, 19200, 28800, 38400, 48000}},
        // It does not: each period starts again at the end of the buffer the last pass followed.
        {48000, 1000, 48000, {10000, 20000, 30000, 40000}},
        {8000, 3000, 8000, {3000, 6000, 8000}},
        // Buffers longer than a period: one pass after each buffer, never two.
        {48000, 20000, 60000, {20000, 40000, 60000}},
        // A rate not divisible by 5: 44101 / 5 = 8820.2 frames, so 8820 is not yet enough.
        {44101, 8820, 44100, {17640, 35280}},
        {44101, 4410, 44101, {13230, 26460, 39690}},
        // Shorter than one period: no pass.
        {48000, 480, 9599, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(PassEnds(c), c.passEnds) << c.rate << " Hz, buffers of " << c.buffer;
}

}  // namespace
