#include "tools/module/executable_folder.h"

#include <windows.h>

#include "tools/common/wide_text.h"

std::string BesideExecutable(const std::string& name) {
    wchar_t self[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    std::wstring path(self, length);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + WideText(name);
    return NarrowText(path, "the executable's own path is not UTF-16 text");
}
