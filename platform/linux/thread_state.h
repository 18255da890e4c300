// What the layer keeps for each thread: the platform's per-thread values and, for threads started
// by CreateThread, the way back to their start.
#pragma once

#include <csetjmp>

#include "platform/module.h"

namespace platform_linux {

struct Waitable;

struct ThreadState {
    DWORD id = 0;
    DWORD lastError = 0;
    LCID locale = 0x0409;
    // Set only on threads of CreateThread: their handle's object and the jump back into the
    // layer's own start frame, which ExitThread and FreeLibraryAndExitThread take.
    Waitable* thread = nullptr;
    std::jmp_buf* exitJump = nullptr;
    DWORD exitCode = 0;
    HMODULE moduleToFree = nullptr;
};

ThreadState& ThisThread();

// Sets the calling thread's last error without counting a call, for the layer's own failures.
inline void SetError(long error) { ThisThread().lastError = DWORD(error); }

// A fresh thread ID, never 0.
DWORD NewThreadId();

}  // namespace platform_linux
