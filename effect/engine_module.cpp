/*
 * Locates the module this code is linked into by an address inside it, then passes that module's
 * path to LoadEngineFor.
 */
#include "effect/engine_module.h"

#include "apo/module_path.h"
#include "platform/engine_file.h"

HMODULE LoadEngineModule() {
    WCHAR path[MAX_PATH] = {};
    HMODULE self = nullptr;
    // The lookup leaves the module's reference count unchanged, so self must not be given to
    // FreeLibrary.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&LoadEngineModule), &self) ||
        FAILED(GetModulePath(self, path)))
        path[0] = 0;  // the system folder only
    return LoadEngineFor(path, platform_loader::TakesSearchFlags());
}
