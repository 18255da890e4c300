// Events and waits on them, with the real clock where no time has to pass.
#include <atomic>

#include "layer_test.h"

namespace {

using EventTest = LayerTest;

TEST_F(EventTest, AutoResetEventConsumesItsSignalInOneWait) {
    // The second argument selects auto-reset and the third leaves the event unset at first.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The successful wait before this one took the signal, so nothing is left for a second.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
}

TEST_F(EventTest, ManualResetEventStaysSetUntilReset) {
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // An infinite wait is acceptable here because the event is still set. If the first wait had
    // consumed the signal, this one would hang.
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

// Two threads block on the event; each SetEvent releases exactly one of them.
TEST_F(EventTest, AutoResetSignalReleasesOneWaiterOnly) {
    // With the manual clock the ten-second timeouts cannot expire on a slow machine, so a waiter
    // leaves only through a signal.
    layer::UseManualClock();
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> released{0};
    auto waiter = [&] {
        DWORD result = WaitForSingleObject(event, 10000);
        if (result == WAIT_OBJECT_0) ++released;
        return result;
    };
    HANDLE first = StartThread(waiter);
    HANDLE second = StartThread(waiter);
    // Both threads must be blocked before the first signal. An auto-reset event holds at most one
    // signal, so two calls to SetEvent with nobody waiting would merge and leave one thread stuck.
    ASSERT_TRUE(layer::AwaitTimedWaiters(2, 5000));

    SetEvent(event);
    EXPECT_EQ(layer::TimedWaiters(), 1u);  // the release is decided inside SetEvent
    SetEvent(event);
    EXPECT_EQ(JoinThread(first), WAIT_OBJECT_0);
    EXPECT_EQ(JoinThread(second), WAIT_OBJECT_0);
    EXPECT_EQ(released, 2);
    // The two signals were consumed by the waiters, none is left over.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST_F(EventTest, ManualResetSignalReleasesEveryWaiter) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto waiter = [&] { return WaitForSingleObject(event, INFINITE); };
    HANDLE first = StartThread(waiter);
    HANDLE second = StartThread(waiter);
    // The threads need not be waiting yet: the event stays set, so a thread that arrives late
    // passes as well.
    SetEvent(event);
    EXPECT_EQ(JoinThread(first), WAIT_OBJECT_0);
    EXPECT_EQ(JoinThread(second), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST_F(EventTest, ClosedOrForeignHandlesFail) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    int notAHandle = 0;
    // Covers a handle already closed, an address that never was a handle, null and the invalid
    // handle value. Each operation has to refuse all four.
    for (HANDLE bad : {event, static_cast<HANDLE>(&notAHandle), static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(SetEvent(bad));
        EXPECT_FALSE(ResetEvent(bad));
        EXPECT_FALSE(CloseHandle(bad));
    }
}

// A thread handle is waitable but is not an event.
TEST_F(EventTest, ThreadHandleIsNoEvent) {
    HANDLE thread = StartThread([] { return DWORD(0); });
    ASSERT_NE(thread, nullptr);
    // The handle is valid, so the refusal comes from its kind, and it is reported with the same
    // error as a bad handle.
    EXPECT_FALSE(SetEvent(thread));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    JoinThread(thread);
}

TEST_F(EventTest, CreateEventFailsOnceWhenTold) {
    // One injected failure applies to one call, so the second creation succeeds.
    layer::FailNextCreateEvent();
    EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_NE(event, nullptr);
    CloseHandle(event);
}

// The waiter keeps the event alive; the handle is gone for everyone else.
TEST_F(EventTest, ClosingTheHandleDuringAWaitKeepsTheWaitSound) {
    layer::UseManualClock();
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = StartThread([&] { return WaitForSingleObject(event, 100); });
    // The wait must have begun before the handle is closed. Otherwise the thread would find a
    // closed handle and return WAIT_FAILED instead.
    ASSERT_TRUE(layer::AwaitTimedWaiters(1, 5000));
    EXPECT_TRUE(CloseHandle(event));
    // Moving the clock by exactly the timeout of 100 ends the wait as timed out, with no real time
    // spent.
    layer::AdvanceClock(100);
    EXPECT_EQ(JoinThread(thread), WAIT_TIMEOUT);
}

}  // namespace
