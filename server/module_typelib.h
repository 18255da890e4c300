// The module's type library: loaded from its own file (resource TYPELIB 1, or the ".tlb" file
// beside it) and registered or removed as the platform does it.
#pragma once

#include "platform/module.h"

HRESULT RegisterModuleTypeLib(HMODULE hModule);
HRESULT UnregisterModuleTypeLib(HMODULE hModule);
