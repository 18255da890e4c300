// platform/module_load.h on the platform's own loader.
#include "platform/module_load.h"

#include <windows.h>

namespace platform_loader {

// kernel32 is in every process, so the look-up loads nothing.
bool TakesSearchFlags() {
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    return kernel32 && GetProcAddress(kernel32, "AddDllDirectory");
}

}  // namespace platform_loader
