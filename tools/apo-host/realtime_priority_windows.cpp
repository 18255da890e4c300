/*
 * Raises the constructing thread to MMCSS scheduling until destruction, which must happen on the
 * same thread; failure is kept as text, not thrown.
 */
#include "tools/apo-host/realtime_priority.h"

#include <windows.h>

#include <avrt.h>

#include "tools/common/hresult_text.h"

RealTimePriority::RealTimePriority() {
    DWORD task = 0;
    handle_ = AvSetMmThreadCharacteristicsW(L"Pro Audio", &task);
    text_ = handle_ ? "granted (MMCSS Pro Audio)" : "not granted: " + HresultText(HRESULT_FROM_WIN32(GetLastError()));
}

RealTimePriority::~RealTimePriority() {
    if (handle_) AvRevertMmThreadCharacteristics(handle_);
}
