// The full path of a module's file: registration writes it, and the effect finds its engine beside it.
#pragma once

#include "platform/module.h"

// The thread's last error as an HRESULT; E_FAIL when there is none, so a failure never reads
// as success.
HRESULT LastErrorResult();

// GetModuleFileNameW on the module into MAX_PATH characters. 0 gives the last error; a full
// buffer (a path of MAX_PATH characters or more) gives HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER).
HRESULT GetModulePath(HMODULE hModule, WCHAR (&path)[MAX_PATH]);
