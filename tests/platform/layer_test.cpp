/*
 * Starts threads that run a std::function, and takes differences of the calling thread's call
 * counts. StartThread hands a heap copy of the body to RunBody, which deletes it after the call.
 */
#include "layer_test.h"

namespace {

DWORD WINAPI RunBody(LPVOID parameter) {
    auto* body = static_cast<std::function<DWORD()>*>(parameter);
    DWORD exitCode = (*body)();
    delete body;
    return exitCode;
}

}  // namespace

HANDLE StartThread(std::function<DWORD()> body) {
    auto* owned = new std::function<DWORD()>(std::move(body));
    HANDLE thread = CreateThread(nullptr, 0, RunBody, owned, 0, nullptr);
    // Without a thread RunBody won't run, so the copy is freed here; otherwise the new thread owns
    // it.
    if (!thread) delete owned;
    return thread;
}

DWORD JoinThread(HANDLE thread) {
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
    CloseHandle(thread);
    return exitCode;
}

layer::CallCounts CountsSince(const layer::CallCounts& before) {
    layer::CallCounts now = layer::ThisThreadCounts();
    return {now.systemCalls - before.systemCalls, now.locks - before.locks, now.allocations - before.allocations};
}

// Work done on other threads is not included, as both snapshots are the calling thread's.
layer::CallCounts CountsOf(const std::function<void()>& work) {
    layer::CallCounts before = layer::ThisThreadCounts();
    work();
    return CountsSince(before);
}
