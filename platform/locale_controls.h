// Control of the Linux layer for tests: the thread locales the calling thread has set.
#pragma once

#ifndef _WIN32

#include <vector>

#include "platform/thread.h"

namespace layer {

// Every SetThreadLocale of the calling thread since the last call of this function, in order.
std::vector<LCID> TakeThreadLocaleCalls();

}  // namespace layer

#endif  // _WIN32
