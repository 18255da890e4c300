// Where the engine module is taken from for a module that wants it: the one rule that the effect
// loads by and that the tools check before a run. Here, beside the IDs, because the effect and the
// tools both need it and platform/ is the one room that both may include.
#pragma once

#include <optional>

#include "platform/module_ids.h"
#include "platform/module_load.h"

// The engine's full path in the folder of `modulePath`; false when that path has no folder or
// would not fit.
inline bool EnginePathBeside(const WCHAR* modulePath, WCHAR (&path)[MAX_PATH]) {
    std::optional<size_t> separator;
    for (size_t i = 0; modulePath[i] != 0; ++i)
        if (modulePath[i] == '\\' || modulePath[i] == '/') separator = i;
    return separator && PathInFolder(modulePath, *separator, kEngineFileName, path);
}

// The engine module from the folder of the module whose full path is `modulePath`, else from the
// system folder (module_load.h), by the way `searchFlags` says the loader takes. Null when neither
// has it.
inline HMODULE LoadEngineFor(const WCHAR* modulePath, bool searchFlags) {
    WCHAR path[MAX_PATH];
    if (EnginePathBeside(modulePath, path)) {
        if (HMODULE module = LoadModuleAt(path, searchFlags)) return module;
    }
    return LoadSystemModule(kEngineFileName, searchFlags);
}
