// Where the engine module is taken from for a module that wants it: the one rule that the effect
// loads by and that the tools check before a run. Here, beside the IDs, because the effect and the
// tools both need it and platform/ is the one room that both may include.
#pragma once

#include <cstring>

#include "platform/module.h"
#include "platform/module_ids.h"

// The engine's full path in the folder of `modulePath`; false when that path has no folder or
// would not fit.
inline bool EnginePathBeside(const WCHAR* modulePath, WCHAR (&path)[MAX_PATH]) {
    size_t folderLength = 0;
    for (size_t i = 0; modulePath[i] != 0; ++i)
        if (modulePath[i] == '\\' || modulePath[i] == '/') folderLength = i + 1;
    if (folderLength == 0 || folderLength + sizeof(kEngineFileName) / sizeof(WCHAR) > MAX_PATH) return false;
    std::memcpy(path, modulePath, folderLength * sizeof(WCHAR));
    std::memcpy(path + folderLength, kEngineFileName, sizeof(kEngineFileName));
    return true;
}

// The engine module from the folder of the module whose full path is `modulePath`, else from the
// system folder; never from the current folder or the search path, where anyone could put a file
// of that name. Null when neither has it.
inline HMODULE LoadEngineFor(const WCHAR* modulePath) {
    WCHAR path[MAX_PATH];
    if (EnginePathBeside(modulePath, path)) {
        if (HMODULE module = LoadLibraryExW(path, nullptr,
                                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32))
            return module;
    }
    return LoadLibraryExW(kEngineFileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}
