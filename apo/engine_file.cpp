#include "apo/engine_file.h"

#include <cstring>

#include "platform/module_ids.h"

namespace {

// The engine's full path in the folder of `modulePath`; false when that path has no folder or would
// not fit.
bool EnginePathBeside(const WCHAR* modulePath, WCHAR (&path)[MAX_PATH]) {
    size_t folderLength = 0;
    for (size_t i = 0; modulePath[i] != 0; ++i)
        if (modulePath[i] == '\\' || modulePath[i] == '/') folderLength = i + 1;
    if (folderLength == 0 || folderLength + sizeof(kEngineFileName) / sizeof(WCHAR) > MAX_PATH) return false;
    std::memcpy(path, modulePath, folderLength * sizeof(WCHAR));
    std::memcpy(path + folderLength, kEngineFileName, sizeof(kEngineFileName));
    return true;
}

}  // namespace

HMODULE LoadEngineFor(const WCHAR* modulePath) {
    WCHAR path[MAX_PATH];
    if (EnginePathBeside(modulePath, path)) {
        if (HMODULE module = LoadLibraryExW(path, nullptr,
                                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32))
            return module;
    }
    return LoadLibraryExW(kEngineFileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}
