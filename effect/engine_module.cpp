#include "effect/engine_module.h"

#include <cstring>

#include "apo/module_path.h"

namespace {

constexpr WCHAR kEngineFileName[] = WSTR("DIRIVAVE.DLL");

// The engine's full path beside the module that holds this code; false when that path is not known
// or would not fit.
bool EnginePathBesideModule(WCHAR (&path)[MAX_PATH]) {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&LoadEngineModule), &self))
        return false;
    if (FAILED(GetModulePath(self, path))) return false;
    size_t folderLength = 0;
    for (size_t i = 0; path[i] != 0; ++i)
        if (path[i] == '\\' || path[i] == '/') folderLength = i + 1;
    if (folderLength + sizeof(kEngineFileName) / sizeof(WCHAR) > MAX_PATH) return false;
    std::memcpy(path + folderLength, kEngineFileName, sizeof(kEngineFileName));
    return true;
}

}  // namespace

HMODULE LoadEngineModule() {
    WCHAR path[MAX_PATH];
    if (EnginePathBesideModule(path)) {
        if (HMODULE module = LoadLibraryExW(path, nullptr,
                                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32))
            return module;
    }
    return LoadLibraryExW(kEngineFileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}
