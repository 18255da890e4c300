// Loads that look only where the caller means, the module's own folder and the system folder, never
// the current folder or the search path, where anyone can put a file of the name. The
// LOAD_LIBRARY_SEARCH_* flags say that, but only a loader whose kernel32 has AddDllDirectory takes
// them (Vista, 7 and their servers gained it with the 2011 loader update): any other fails every
// load that passes them. There a full path with LOAD_WITH_ALTERED_SEARCH_PATH says the same for
// the module itself.
#pragma once

#include <cstring>

#include "platform/module.h"

namespace platform_loader {

// Whether this process's loader takes the LOAD_LIBRARY_SEARCH_* flags. Every load below is told
// the answer, so that a test can take the way of a loader without them on any system.
bool TakesSearchFlags();

}  // namespace platform_loader

#ifdef _WIN32
inline constexpr WCHAR kFolderSeparator = L'\\';
#else
inline constexpr WCHAR kFolderSeparator = u'/';  // the stand-in's files are the host's
#endif

// The module at the full path `path`. What it imports is looked for in its own folder, then the
// system folder; without the flags the loader's usual folders follow, which only an import that
// neither of those holds reaches.
inline HMODULE LoadModuleAt(const WCHAR* path, bool searchFlags) {
    return LoadLibraryExW(
        path, nullptr,
        searchFlags ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The full path of `name` (a file name) in the folder whose path is the first `folderLength`
// characters of `folder`, without a separator at its end, into `path`; false when it would not fit.
inline bool PathInFolder(const WCHAR* folder, size_t folderLength, const WCHAR* name, WCHAR (&path)[MAX_PATH]) {
    size_t nameLength = 0;
    while (name[nameLength] != 0) ++nameLength;
    if (folderLength + 1 + nameLength >= MAX_PATH) return false;
    std::memcpy(path, folder, folderLength * sizeof(WCHAR));
    path[folderLength] = kFolderSeparator;
    std::memcpy(path + folderLength + 1, name, (nameLength + 1) * sizeof(WCHAR));
    return true;
}

// The module `name` (a file name) of the system folder; null when it has none.
inline HMODULE LoadSystemModule(const WCHAR* name, bool searchFlags) {
    if (searchFlags) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    WCHAR folder[MAX_PATH];
    UINT folderLength = GetSystemDirectoryW(folder, MAX_PATH);
    if (folderLength == 0) return nullptr;
    WCHAR path[MAX_PATH];
    if (!PathInFolder(folder, folderLength, name, path)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    return LoadModuleAt(path, false);
}
