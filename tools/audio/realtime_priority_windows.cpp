#include "tools/audio/realtime_priority.h"

#include <windows.h>

#include "tools/common/hresult_text.h"
#include "tools/common/system_library.h"

namespace {

// avrt, where the platform offers it; the host runs without it.
using SetTask = HANDLE(WINAPI*)(LPCWSTR, LPDWORD);
using RevertTask = BOOL(WINAPI*)(HANDLE);

}  // namespace

struct RealTimePriority::State {
    HANDLE task;
    RevertTask revert;
};

RealTimePriority::RealTimePriority() {
    auto set = SystemFunction<SetTask>(L"avrt.dll", "AvSetMmThreadCharacteristicsW");
    auto revert = SystemFunction<RevertTask>(L"avrt.dll", "AvRevertMmThreadCharacteristics");
    if (!set || !revert) {
        text_ = "not granted: the platform offers no MMCSS (avrt.dll)";
        return;
    }
    DWORD index = 0;
    HANDLE task = set(L"Pro Audio", &index);
    if (!task) {
        text_ = "not granted: " + Win32ErrorText(GetLastError());
        return;
    }
    state_ = std::make_unique<State>(State{task, revert});
    text_ = "granted (MMCSS Pro Audio)";
}

RealTimePriority::~RealTimePriority() {
    if (state_) state_->revert(state_->task);
}
