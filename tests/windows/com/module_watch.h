// Whether the module is loaded in this process, and what its own DllCanUnloadNow says.
#pragma once

#include <windows.h>

bool ModuleLoaded();
// S_OK or S_FALSE from the loaded module; E_UNEXPECTED when it is not loaded.
HRESULT AskDllCanUnloadNow();
// Lets COM free unused libraries until the module is gone or about five seconds have passed.
bool FreeModuleWithin5s();
