#include <windows.h>

#include <vector>

#include "tools/common/wide_text.h"
#include "tools/files/file_identity.h"
#include "tools/files/windows_file.h"

std::string FileKey(const std::string& path) {
    std::wstring name = WideName(path, "read");
    HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        bool known = GetFileInformationByHandle(file, &info);
        CloseHandle(file);
        if (known)
            return "file " + std::to_string(info.dwVolumeSerialNumber) + ":" +
                   std::to_string(uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow);
    }
    // A new name: the full path, upper-cased as the file system compares names.
    DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    std::vector<wchar_t> full(length + 1);
    length = GetFullPathNameW(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    CharUpperBuffW(full.data(), length);
    return "new " + NarrowText(std::wstring_view(full.data(), length));
}
