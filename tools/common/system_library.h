// A DLL that is not one of the system's known DLLs (avrt, winmm) is taken at run time from the
// system folder alone, never imported: an import, or a load by bare name, looks beside the program
// first, where a download folder can hold a DLL of that name. Windows only.
#pragma once

#include <windows.h>

#include "platform/module_load.h"

// `function` of the system folder's `library`, which stays loaded for the program's life; null
// when the system has no such library or function, GetLastError saying which.
template <typename Function>
Function SystemFunction(const wchar_t* library, const char* function) {
    HMODULE module = LoadSystemModule(library, platform_loader::TakesSearchFlags());
    return module ? ExportAs<Function>(GetProcAddress(module, function)) : nullptr;
}
