/*
 * Checks that critical sections are recursive and exclude other threads, that their initialization
 * can be made to fail, and what the interlocked operations return. The locking tests share one
 * section between threads and join the workers before deleting it, since a section must not be
 * deleted while a thread may still use it.
 */
#include <atomic>

#include "layer_test.h"
#include "platform/lock_controls.h"

namespace {

using CriticalSectionTest = LayerTest;

TEST_F(CriticalSectionTest, OwnerEntersAgainAndOthersWaitForTheLastLeave) {
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // recursive: no deadlock
    std::atomic<bool> entered{false};
    HANDLE other = StartThread([&] {
        EnterCriticalSection(&cs);
        entered = true;
        LeaveCriticalSection(&cs);
        return DWORD(0);
    });

    // The first of two leaves takes the owner's depth from 2 to 1, which must not yet let the
    // other thread in.
    LeaveCriticalSection(&cs);
    // Still held once: the other thread cannot be in. A short real wait shows it blocked.
    EXPECT_EQ(WaitForSingleObject(other, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(entered);
    LeaveCriticalSection(&cs);
    JoinThread(other);
    EXPECT_TRUE(entered);
    DeleteCriticalSection(&cs);
}

TEST_F(CriticalSectionTest, GuardsACounterAcrossThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    // A plain long, so the lock alone protects it. Without mutual exclusion, increments could be
    // lost and the total could end below 2000.
    long counter = 0;
    auto add = [&] {
        for (int i = 0; i < 1000; ++i) {
            EnterCriticalSection(&cs);
            ++counter;
            LeaveCriticalSection(&cs);
        }
        return DWORD(0);
    };
    HANDLE first = StartThread(add);
    HANDLE second = StartThread(add);
    JoinThread(first);
    JoinThread(second);
    EXPECT_EQ(counter, 2000);
    DeleteCriticalSection(&cs);
}

TEST_F(CriticalSectionTest, InitializationsFailAsManyTimesAsToldThenWorkAgain) {
    CRITICAL_SECTION plain;
    InitializeCriticalSection(&plain);  // cannot fail, and uses none of the failures
    layer::FailNextLockInitializations(2);
    for (int i = 0; i < 2; ++i) {
        CRITICAL_SECTION cs;
        // Clearing the error first makes sure that the code read below comes from this attempt and
        // not from the previous one.
        SetLastError(0);
        EXPECT_FALSE(InitializeCriticalSectionAndSpinCount(&cs, 0)) << i;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    }
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 0));
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);

    // This failure is still unused when the reset comes, so the next initialization would fail if
    // the reset kept it.
    layer::FailNextLockInitializations(1);
    layer::Reset();
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 0)) << "a reset drops the failures";
    DeleteCriticalSection(&cs);
    DeleteCriticalSection(&plain);
}

TEST(InterlockedTest, OperationsGiveThePlatformsResults) {
    // Increment and decrement return the new value, whereas exchange and compare-exchange return
    // the value from before the call. A compare-exchange has therefore succeeded only if its
    // result equals the last argument.
    LONG volatile value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9);  // no match: unchanged
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
    int a = 0, b = 0;
    void* volatile pointer = &a;
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, nullptr), &a);
    EXPECT_EQ(pointer, &a);
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, &a), &a);
    EXPECT_EQ(pointer, &b);
}

}  // namespace
