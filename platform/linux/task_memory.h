// The task allocator, for the layer's own objects that hand memory to their callers.
#pragma once

#include "platform/com.h"

namespace platform_linux {

// CoTaskMemAlloc without counting a call: the operation that allocates has counted its own.
void* TaskAlloc(SIZE_T size);
void TaskFree(void* block);

}  // namespace platform_linux
