#include "tools/audio/realtime_priority.h"

#include <windows.h>

#include "tools/common/hresult_text.h"

namespace {

using SetTask = HANDLE(WINAPI*)(LPCWSTR, LPDWORD);
using RevertTask = BOOL(WINAPI*)(HANDLE);

// avrt from the system folder, where the platform offers it; the host runs without it.
HMODULE Avrt() { return LoadLibraryExW(L"avrt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32); }

}  // namespace

struct RealTimePriority::State {
    HANDLE task;
};

RealTimePriority::RealTimePriority() {
    HMODULE avrt = Avrt();
    auto set =
        avrt ? reinterpret_cast<SetTask>(reinterpret_cast<void*>(GetProcAddress(avrt, "AvSetMmThreadCharacteristicsW")))
             : nullptr;
    if (!set) {
        text_ = "not granted: the platform offers no MMCSS (avrt.dll)";
        return;
    }
    DWORD index = 0;
    HANDLE task = set(L"Pro Audio", &index);
    if (!task) {
        text_ = "not granted: " + Win32ErrorText(GetLastError());
        return;
    }
    state_ = std::make_unique<State>(State{task});
    text_ = "granted (MMCSS Pro Audio)";
}

RealTimePriority::~RealTimePriority() {
    if (!state_) return;
    HMODULE avrt = GetModuleHandleW(L"avrt.dll");
    auto revert =
        reinterpret_cast<RevertTask>(reinterpret_cast<void*>(GetProcAddress(avrt, "AvRevertMmThreadCharacteristics")));
    if (revert) revert(state_->task);
}
