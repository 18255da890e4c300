// Control of the Linux layer for tests: critical sections that cannot be initialised.
#pragma once

#ifndef _WIN32

#include "platform/sync.h"

namespace layer {

// The next `count` InitializeCriticalSectionAndSpinCount calls, on any thread, answer FALSE with
// ERROR_NOT_ENOUGH_MEMORY as their last error and leave the section unusable.
// InitializeCriticalSection cannot report a failure and is not affected.
void FailNextLockInitializations(unsigned count);

}  // namespace layer

#endif  // _WIN32
