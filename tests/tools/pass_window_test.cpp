/*
 * Checks PassWindow's timing rules on made-up instants, without sleeping or running an analysis
 * thread. A window starts at a lock time; CheckHandedOver throws a ToolError when the audio was
 * handed over after the earliest wake, and Published either refuses a record that came too early
 * or moves the wake on for the next pass. The Refusal helper turns such a throw into its message,
 * so the tests can compare the wording as well as the outcome.
 */
#include "tools/apo-host/pass_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tools/common/tool_error.h"

namespace {

using Clock = PassWindow::Clock;
using Ms = std::chrono::milliseconds;

// A fixed instant, so the results do not depend on the real clock or on the machine's load.
const Clock::time_point kLock = Clock::time_point{} + std::chrono::hours(1);

// The message of the ToolError `step` throws, or none.
template <typename Step>
std::optional<std::string> Refusal(Step step) {
    try {
        step();
    } catch (const ToolError& error) {
        return error.what();
    }
    return std::nullopt;
}

// The limit is 180 ms, 20 ms short of the 200 ms period that the message names. A handover at
// exactly 180 ms still passes and one at 181 ms does not.
TEST(PassWindow, TheHandoverMustEndBeforeTheThreadCanWake) {
    struct Case {
        int handedOverMs;  // after the lock
        bool refused;
    };
    const Case cases[] = {{0, false}, {179, false}, {180, false}, {181, true}, {250, true}};
    for (const Case& c : cases) {
        PassWindow window(kLock);
        std::optional<std::string> refusal = Refusal([&] { window.CheckHandedOver(kLock + Ms{c.handedOverMs}); });
        EXPECT_EQ(refusal.has_value(), c.refused) << c.handedOverMs << " ms";
        if (refusal) {
            EXPECT_EQ(*refusal, "the host fell behind the analysis: handing the effect 200 ms of audio took " +
                                    std::to_string(c.handedOverMs) +
                                    " ms, and the analysis thread runs its pass 200 ms after the last one whatever "
                                    "the host does, so the pass may have seen part of it: run again on a less loaded "
                                    "machine, with fewer channels or a lower rate, or give --pace realtime, which "
                                    "does not count on the host keeping up");
        }
    }
}

// Published takes the time the record was seen first and the last read that missed it second; the
// 150 ms in the message is the former.
TEST(PassWindow, ARecordBeforeTheThreadCanWakeIsRefused) {
    PassWindow window(kLock);
    std::optional<std::string> refusal = Refusal([&] { window.Published(kLock + Ms{150}, kLock + Ms{149}); });
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal,
              "the analysis thread ran its pass 150 ms after the last one, sooner than the 200 ms the host counts "
              "on, so the pass may have seen part of its audio: run again on a less loaded machine, with fewer "
              "channels or a lower rate, or give --pace realtime, which does not count on the host keeping up");
}

// The next wait began after the record reached the store: after the last read that missed it,
// and no sooner than the thread could wake.
TEST(PassWindow, TheNextWaitCountsFromTheLastReadThatMissedTheRecord) {
    struct Case {
        int unseenMs, seenMs;  // after the lock
        int nextWakeMs;
    };
    // The next wake is 180 ms after the later of the last missed read and the current wake: 200 +
    // 180 = 380, while a read at 10 ms counts as 180, giving 360.
    const Case cases[] = {
        {200, 201, 380},  // read without pause
        {10, 230, 360},   // no read between the handover and the record: the wake
        {180, 180, 360},
    };
    for (const Case& c : cases) {
        PassWindow window(kLock);
        window.Published(kLock + Ms{c.seenMs}, kLock + Ms{c.unseenMs});
        EXPECT_EQ(window.Wake(), kLock + Ms{c.nextWakeMs}) << c.unseenMs << " ms, " << c.seenMs << " ms";
        // Both checks use the same window, so the second also shows that a refusal leaves the wake
        // where it was.
        EXPECT_TRUE(Refusal([&] { window.CheckHandedOver(kLock + Ms{c.nextWakeMs + 1}); }));
        EXPECT_FALSE(Refusal([&] { window.CheckHandedOver(kLock + Ms{c.nextWakeMs}); }));
    }
}

}  // namespace
