// A module whose own thread gives back the module's last load, as the analysis thread does.
#include "platform/module.h"

extern "C" __attribute__((weak)) void ProbeEvent(int copy, DWORD reason);

namespace {

constexpr int kCopy = 99;
HANDLE gGo = nullptr;

DWORD WINAPI Run(LPVOID module) {
    WaitForSingleObject(gGo, INFINITE);
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 7);
}

}  // namespace

// The thread holds its own load of the module, taken before it starts.
extern "C" HANDLE StartSelfFreeingThread(HANDLE go) {
    gGo = go;
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&Run), &self))
        return nullptr;
    return CreateThread(nullptr, 0, Run, self, 0, nullptr);
}

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (ProbeEvent) ProbeEvent(kCopy, reason);
    return TRUE;
}
