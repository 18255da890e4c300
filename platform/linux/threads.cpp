// Threads of CreateThread, and the ways a thread ends.
//
// Every start routine runs inside the layer's own start frame, which keeps a jump target. ExitThread
// and FreeLibraryAndExitThread jump back to it, so that a module can be freed by the very thread
// that runs its code: the module's frames are left before it is unmapped, and never unwound.
#include <atomic>
#include <pthread.h>

#include "platform/controls.h"
#include "platform/linux/counters.h"
#include "platform/linux/thread_state.h"
#include "platform/linux/waitable.h"

using namespace platform_linux;

namespace {

constexpr DWORD kStillActive = 259;

std::atomic<bool> gFailNextCreateThread{false};

struct ThreadStart {
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
    Waitable* thread;
    DWORD id;
};

void EndThread(Waitable* thread, DWORD exitCode) {
    auto lock = LockWaits();
    thread->exitCode = exitCode;
    Signal(*thread);
    ReleaseWaitable(thread);
}

void* StartFrame(void* argument) {
    ThreadStart start = *static_cast<ThreadStart*>(argument);
    delete static_cast<ThreadStart*>(argument);

    ThreadState& self = ThisThread();
    self.id = start.id;
    self.thread = start.thread;
    std::jmp_buf exitJump;
    self.exitJump = &exitJump;
    if (setjmp(exitJump) == 0) {
        self.exitCode = start.routine(start.parameter);
    } else if (self.moduleToFree) {
        FreeLibrary(self.moduleToFree);  // the module's frames are gone by now
        self.moduleToFree = nullptr;
    }
    self.exitJump = nullptr;
    EndThread(start.thread, self.exitCode);
    return nullptr;
}

[[noreturn]] void LeaveThread(DWORD exitCode, HMODULE moduleToFree) {
    ThreadState& self = ThisThread();
    if (self.exitJump) {
        self.exitCode = exitCode;
        self.moduleToFree = moduleToFree;
        std::longjmp(*self.exitJump, 1);
    }
    // A thread the layer did not start has no frame of the layer to return to.
    if (moduleToFree) FreeLibrary(moduleToFree);
    pthread_exit(nullptr);
}

}  // namespace

namespace platform_linux {

void ResetThreadFailures() { gFailNextCreateThread = false; }

}  // namespace platform_linux

void layer::FailNextCreateThread() { gFailNextCreateThread = true; }

// The stack size and creation flags are not used: threads get the default stack and start at once.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD,
                    LPDWORD lpThreadId) {
    CountSystemCall();
    if (gFailNextCreateThread.exchange(false)) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* thread = new Waitable(Waitable::Kind::Thread, true);
    thread->references = 2;  // the handle and the running thread
    DWORD id = NewThreadId();
    auto* start = new ThreadStart{lpStartAddress, lpParameter, thread, id};

    HANDLE handle;
    {
        auto lock = LockWaits();
        handle = OpenHandle(thread);
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t posixThread;
    int failed = pthread_create(&posixThread, &attributes, StartFrame, start);
    pthread_attr_destroy(&attributes);
    if (failed) {
        delete start;
        auto lock = LockWaits();
        thread->references = 1;
        CloseWaitableHandle(handle);
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpThreadId) *lpThreadId = id;
    return handle;
}

void ExitThread(DWORD dwExitCode) {
    CountSystemCall();
    LeaveThread(dwExitCode, nullptr);
}

void FreeLibraryAndExitThread(HMODULE hLibModule, DWORD dwExitCode) {
    CountSystemCall();
    LeaveThread(dwExitCode, hLibModule);
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    CountSystemCall();
    auto lock = LockWaits();
    Waitable* thread = FromHandle(hThread);
    if (!thread || thread->kind != Waitable::Kind::Thread) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpExitCode) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpExitCode = thread->signalled ? thread->exitCode : kStillActive;
    return TRUE;
}
