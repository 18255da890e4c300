// A module file for the loader tests. Each copy says which it is, and tells the test executable
// (when it exports ProbeEvent) about every DllMain call.
#include "platform/module.h"

extern "C" __attribute__((weak)) void ProbeEvent(int copy, DWORD reason);

extern "C" int ProbeCopy() { return PROBE_COPY; }

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (ProbeEvent) ProbeEvent(PROBE_COPY, reason);
    return PROBE_REFUSES_ATTACH && reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}
