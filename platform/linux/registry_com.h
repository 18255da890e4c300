// COM's way to a class that no test registered in process: the module named by
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, loaded once and asked through its
// DllGetClassObject; modules that answer DllCanUnloadNow with S_OK are freed again.
#pragma once

#include "platform/com.h"

namespace platform_linux {

// REGDB_E_CLASSNOTREG when the class has no InprocServer32 path.
HRESULT RegisteredClassObject(REFCLSID clsid, REFIID riid, void** ppv);

// CoFreeUnusedLibrariesEx: frees the modules COM loaded that can unload now. A free-threaded
// module goes only once it has answered so for the delay, on the layer's clock.
void FreeUnusedRegisteredModules(DWORD unloadDelayMs);

// Frees every module COM loaded, whatever it answers.
void ResetRegisteredModules();

}  // namespace platform_linux
