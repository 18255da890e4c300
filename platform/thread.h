// Threads and per-thread state: last error and locale.
#pragma once

#include "platform/sync.h"

#ifndef _WIN32

// The value returned becomes the thread's exit code, as if passed to ExitThread.
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
[[noreturn]] void ExitThread(DWORD dwExitCode);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
DWORD GetCurrentThreadId();

// Read it straight after the call that failed, since a later call on the same thread may overwrite
// it.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID locale);

#endif  // _WIN32
