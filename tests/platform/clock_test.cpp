// Timed waits on the manual clock: they end when signalled or when the clock reaches their
// deadline, and the count of timed waiters lets a test pace a waiting thread step by step.
#include "layer_test.h"

namespace {

class ClockTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        layer::UseManualClock();
        event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    void TearDown() override {
        CloseHandle(event);
        LayerTest::TearDown();
    }
    HANDLE event = nullptr;
};

TEST_F(ClockTest, TimeOutEndsOnlyWhenTheClockReachesTheDeadline) {
    HANDLE thread = StartThread([&] { return WaitForSingleObject(event, 200); });
    ASSERT_TRUE(layer::AwaitTimedWaiters(1, 5000));
    layer::AdvanceClock(199);
    EXPECT_EQ(layer::TimedWaiters(), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);  // the thread is still blocked
    layer::AdvanceClock(1);
    EXPECT_EQ(layer::TimedWaiters(), 0u);  // released inside AdvanceClock, not later
    EXPECT_EQ(JoinThread(thread), WAIT_TIMEOUT);
}

TEST_F(ClockTest, SignalEndsATimedWaitBeforeItsDeadline) {
    HANDLE thread = StartThread([&] { return WaitForSingleObject(event, 200); });
    ASSERT_TRUE(layer::AwaitTimedWaiters(1, 5000));
    SetEvent(event);
    EXPECT_EQ(layer::TimedWaiters(), 0u);
    EXPECT_EQ(JoinThread(thread), WAIT_OBJECT_0);
    EXPECT_EQ(layer::ClockNowMs(), 0u);
}

// The deadline is the clock at the start of the wait plus the time-out.
TEST_F(ClockTest, DeadlineCountsFromTheStartOfTheWait) {
    layer::AdvanceClock(1000);
    HANDLE thread = StartThread([&] { return WaitForSingleObject(event, 50); });
    ASSERT_TRUE(layer::AwaitTimedWaiters(1, 5000));
    layer::AdvanceClock(49);
    EXPECT_EQ(layer::TimedWaiters(), 1u);
    layer::AdvanceClock(1);
    EXPECT_EQ(JoinThread(thread), WAIT_TIMEOUT);
    EXPECT_EQ(layer::ClockNowMs(), 1050u);
}

// The analysis thread's pattern: wait 200 ms, work, wait again, until the event is set.
TEST_F(ClockTest, PeriodicWaiterIsPacedByAdvanceThenAwait) {
    LONG volatile passes = 0;
    HANDLE thread = StartThread([&] {
        while (WaitForSingleObject(event, 200) == WAIT_TIMEOUT) InterlockedIncrement(&passes);
        return DWORD(0);
    });
    for (LONG pass = 1; pass <= 3; ++pass) {
        ASSERT_TRUE(layer::AwaitTimedWaiters(1, 5000));
        layer::AdvanceClock(200);
        ASSERT_TRUE(layer::AwaitTimedWaiters(1, 5000));  // back in its wait: the pass is done
        EXPECT_EQ(passes, pass);
    }
    SetEvent(event);
    EXPECT_EQ(JoinThread(thread), 0u);
    EXPECT_EQ(passes, 3);
}

TEST_F(ClockTest, InfiniteWaitsAreNoTimedWaiters) {
    HANDLE thread = StartThread([&] { return WaitForSingleObject(event, INFINITE); });
    EXPECT_FALSE(layer::AwaitTimedWaiters(1, 20));
    layer::AdvanceClock(1000000);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(JoinThread(thread), WAIT_OBJECT_0);
}

TEST_F(ClockTest, SleepRunsOnTheLayersClock) {
    HANDLE thread = StartThread([] {
        Sleep(30);
        return DWORD(layer::ClockNowMs());
    });
    ASSERT_TRUE(layer::AwaitTimedWaiters(1, 5000));
    layer::AdvanceClock(10);
    layer::AdvanceClock(20);
    EXPECT_EQ(JoinThread(thread), 30u);
}

TEST_F(ClockTest, ZeroTimeOutNeverBlocks) {
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(layer::TimedWaiters(), 0u);
}

// Back on the real clock a waiter keeps what it had left to wait.
TEST_F(ClockTest, SwitchingToTheRealClockLetsAManualWaiterRunOut) {
    HANDLE thread = StartThread([&] { return WaitForSingleObject(event, 20); });
    ASSERT_TRUE(layer::AwaitTimedWaiters(1, 5000));
    layer::UseRealClock();
    EXPECT_EQ(JoinThread(thread), WAIT_TIMEOUT);
}

TEST(RealClockTest, TimeOutPassesInRealTime) {
    layer::Reset();
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ULONGLONG start = layer::ClockNowMs();
    EXPECT_EQ(WaitForSingleObject(event, 15), WAIT_TIMEOUT);
    EXPECT_GE(layer::ClockNowMs() - start, 15u);
    CloseHandle(event);
}

}  // namespace
