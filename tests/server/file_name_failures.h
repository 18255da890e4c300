// The failures of GetModuleFileNameW the server's tests inject, with the result each must give:
// the last error as an HRESULT, and E_FAIL when there is none, so that it never reads as success.
#pragma once

#include "platform/module.h"

struct FileNameFailure {
    DWORD error;
    HRESULT expected;
};

inline constexpr FileNameFailure FileNameFailures[] = {
    {DWORD(ERROR_INVALID_HANDLE), HRESULT(0x80070006)},
    {0, E_FAIL},
};
