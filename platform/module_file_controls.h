// Control of the Linux layer for tests: a module whose file name cannot be had.
#pragma once

#ifndef _WIN32

#include "platform/module.h"

namespace layer {

// The next GetModuleFileNameW for `module` answers 0 with `error` as the last error; 0 is allowed,
// since the platform does not promise one. A later call for the module answers as usual.
void FailNextModuleFileName(HMODULE module, DWORD error);

}  // namespace layer

#endif  // _WIN32
