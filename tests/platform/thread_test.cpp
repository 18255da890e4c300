// Threads of CreateThread, their handles and exit codes, and the per-thread values.
#include "layer_test.h"

namespace {

class ThreadTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        // The event is manual-reset and starts unsignalled. Once set it stays set, so a thread
        // that reaches its wait after SetEvent still gets through.
        go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override {
        CloseHandle(go);
        LayerTest::TearDown();
    }
    HANDLE go = nullptr;
};

// GetExitCodeThread reports this value while a thread runs, so a test thread must not return 259
// itself: it would look unfinished.
constexpr DWORD kStillActive = 259;

TEST_F(ThreadTest, HandleIsSignalledWhenTheThreadEnds) {
    HANDLE thread = StartThread([&] {
        WaitForSingleObject(go, INFINITE);
        return DWORD(42);
    });
    ASSERT_NE(thread, nullptr);
    DWORD code = 0;
    // The thread cannot end before go is set, so the timeout and the still-active code are certain
    // here and not a matter of timing.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, kStillActive);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
}

TEST_F(ThreadTest, ClosingTheHandleLeavesTheThreadRunning) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = StartThread([&] {
        WaitForSingleObject(go, INFINITE);
        SetEvent(done);
        return DWORD(0);
    });
    // The handle is closed while the thread is still held back by go. After that, done is the only
    // sign that the thread ran on to its end.
    ASSERT_TRUE(CloseHandle(thread));
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
    CloseHandle(done);
}

TEST_F(ThreadTest, ExitThreadEndsTheThreadWithItsCode) {
    // The lambda needs no return statement because ExitThread does not come back. It captures
    // nothing, which is what lets it convert to the plain function pointer CreateThread takes.
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { ExitThread(17); }, nullptr, 0, nullptr);
    EXPECT_EQ(JoinThread(thread), 17u);
}

TEST_F(ThreadTest, CreateThreadFailsOnceWhenTold) {
    layer::FailNextCreateThread();
    // A failed CreateThread must leave the id alone, so 123 has to survive. The failure is used up
    // by this one call, and the thread started below succeeds.
    DWORD id = 123;
    EXPECT_EQ(CreateThread(
                  nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, &id),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(id, 123u);
    HANDLE thread = StartThread([] { return DWORD(5); });
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(JoinThread(thread), 5u);
}

TEST_F(ThreadTest, ThreadIdIsGivenAtCreationAndSeenByTheThread) {
    DWORD seen = 0;
    DWORD id = 0;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID seenId) -> DWORD {
            *static_cast<DWORD*>(seenId) = GetCurrentThreadId();
            return 0;
        },
        &seen, 0, &id);
    // The thread writes through a pointer to the local seen, so it must have ended before seen is
    // read or goes out of scope.
    JoinThread(thread);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(seen, id);
    EXPECT_NE(id, GetCurrentThreadId());
}

TEST_F(ThreadTest, LastErrorAndLocaleBelongToEachThread) {
    SetLastError(11);
    ASSERT_TRUE(SetThreadLocale(LOCALE_SYSTEM_DEFAULT));
    HANDLE thread = StartThread([] {
        // The new thread must start with last error 0, not its creator's 11. Both checks travel
        // back as the exit code, 1 when they hold.
        bool fresh = GetLastError() == 0 && GetThreadLocale() == 0x0409;
        SetLastError(99);
        SetThreadLocale(0x0407);
        return DWORD(fresh);
    });
    EXPECT_EQ(JoinThread(thread), 1u);
    // The 11 must survive the other thread's 99, and also the calls that started and joined that
    // thread here.
    EXPECT_EQ(GetLastError(), 11u);
    EXPECT_EQ(GetThreadLocale(), 0x0409u) << "the system default reads back as the locale it stands for";
    // The locale belongs to the thread that runs the tests, so it is put back for those that
    // follow.
    SetThreadLocale(0x0409);
}

TEST_F(ThreadTest, GetExitCodeThreadRefusesWhatIsNoThread) {
    DWORD code = 0;
    // go is a valid open handle but an event's, so the refusal rests on the kind of object and not
    // on a bad handle value.
    EXPECT_FALSE(GetExitCodeThread(go, &code));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    HANDLE thread = StartThread([] { return DWORD(0); });
    EXPECT_FALSE(GetExitCodeThread(thread, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    JoinThread(thread);
}

}  // namespace
