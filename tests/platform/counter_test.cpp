// The per-thread counters that prove a path makes no system call, takes no lock and allocates
// nothing.
#include "layer_test.h"

namespace {

using CounterTest = LayerTest;

// Runs one operation per row and compares what it added to this thread's counters. The three
// expected numbers are system calls, locks and allocations, in that order.
TEST_F(CounterTest, EachOperationCountsWhatItIs) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    IPropertyStore* store = layer::CreateMemoryStore();
    LONG volatile value = 0;
    void* block = nullptr;
    struct Case {
        const char* what;
        std::function<void()> work;
        layer::CallCounts counts;
    };
    // The rows share the objects above and must keep their order: the section is entered before it
    // is left, the block allocated before it is freed, and the event set before the wait.
    for (const Case& c : {
             Case{"enter", [&] { EnterCriticalSection(&cs); }, {1, 1, 0}},
             Case{"leave", [&] { LeaveCriticalSection(&cs); }, {1, 0, 0}},
             Case{"alloc", [&] { block = CoTaskMemAlloc(16); }, {1, 0, 1}},
             Case{"free", [&] { CoTaskMemFree(block); }, {1, 0, 0}},
             Case{"set event", [&] { SetEvent(event); }, {1, 0, 0}},
             Case{"wait", [&] { WaitForSingleObject(event, 0); }, {1, 0, 0}},
             Case{"interlocked",
                  [&] {
                      // Interlocked operations count as nothing, so code that must make no system
                      // call may still use them.
                      InterlockedIncrement(&value);
                      InterlockedCompareExchange(&value, 0, 1);
                  },
                  {0, 0, 0}},
             Case{"store read",
                  [&] {
                      PROPVARIANT v{};
                      store->GetValue(PKEY_AudioEndpoint_GUID, &v);
                  },
                  {1, 0, 0}},
             Case{"plain code", [&] { value = value + 1; }, {0, 0, 0}},
         }) {
        layer::CallCounts counts = CountsOf(c.work);
        EXPECT_EQ(counts.systemCalls, c.counts.systemCalls) << c.what;
        EXPECT_EQ(counts.locks, c.counts.locks) << c.what;
        EXPECT_EQ(counts.allocations, c.counts.allocations) << c.what;
    }
    store->Release();
    CloseHandle(event);
    DeleteCriticalSection(&cs);
}

TEST_F(CounterTest, OtherThreadsCountForThemselves) {
    HANDLE thread = nullptr;
    layer::CallCounts here = CountsOf([&] {
        thread = StartThread([] {
            CoTaskMemFree(CoTaskMemAlloc(4));
            layer::CallCounts own = layer::ThisThreadCounts();
            // The exit code carries both counters out of the thread: one allocation and two system
            // calls, the allocation and the free, give 1 * 100 + 2 = 102.
            return DWORD(own.allocations * 100 + own.systemCalls);
        });
        // Waiting inside the measured work ensures that the other thread's allocation has already
        // happened. With shared counters it would show up in the result here.
        WaitForSingleObject(thread, INFINITE);
    });
    EXPECT_EQ(here.systemCalls, 2u);  // CreateThread and the wait
    EXPECT_EQ(here.allocations, 0u);
    EXPECT_EQ(JoinThread(thread), 102u);
}

TEST_F(CounterTest, ResetZeroesTheCounts) {
    CoTaskMemFree(CoTaskMemAlloc(1));
    // The counters must be above zero first, otherwise the zeros after the reset would prove
    // nothing.
    EXPECT_GT(layer::ThisThreadCounts().systemCalls, 0u);
    layer::Reset();
    layer::CallCounts counts = layer::ThisThreadCounts();
    EXPECT_EQ(counts.systemCalls, 0u);
    EXPECT_EQ(counts.locks, 0u);
    EXPECT_EQ(counts.allocations, 0u);
}

}  // namespace
