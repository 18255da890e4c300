// endpoint_faults, what the apo-endpoint cases do to the machine that reg.exe cannot:
//   link PATH TARGET   makes HKLM\PATH, in the 64-bit view, a registry link to HKLM\TARGET
//   unlink PATH        deletes the link HKLM\PATH itself, never its target
//   hold-lock          holds apo-endpoint's machine lock, says "held", until standard input ends
//   dump PATH...       prints each HKLM\PATH of the 64-bit view with all below it, a key per line
//                      and its values (type and bytes) under it, or "PATH absent": a whole state
//                      in one run, where one reg export each would take seconds
// Exit 0 when done, 1 when the platform refused (the code on standard error).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kRegLink = 6;           // REG_LINK
constexpr REGSAM kCreateLink = 0x0020;  // KEY_CREATE_LINK

std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }  // ASCII paths

int Refused(const char* what, DWORD error) {
    std::fprintf(stderr, "endpoint_faults: %s: error %lu\n", what, static_cast<unsigned long>(error));
    return 1;
}

int Link(const std::wstring& path, const std::wstring& target) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                                     KEY_ALL_ACCESS | kCreateLink | KEY_WOW64_64KEY, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return Refused("create the link", DWORD(status));
    // The link names its target by the kernel's path, without a final null.
    std::wstring name = L"\\Registry\\Machine\\" + target;
    status = RegSetValueExW(key, L"SymbolicLinkValue", 0, kRegLink, reinterpret_cast<const BYTE*>(name.data()),
                            DWORD(name.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 0 : Refused("set the link's target", DWORD(status));
}

int Unlink(const std::wstring& path) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), REG_OPTION_OPEN_LINK,
                                   DELETE | KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key);
    if (status != ERROR_SUCCESS) return Refused("open the link", DWORD(status));
    typedef LONG(WINAPI * DeleteKey)(HANDLE);
    DeleteKey deleteKey = reinterpret_cast<DeleteKey>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    LONG result = deleteKey ? deleteKey(key) : -1;
    RegCloseKey(key);
    return result == 0 ? 0 : Refused("delete the link", DWORD(result));
}

int HoldLock() {
    HANDLE lock = CreateMutexW(nullptr, FALSE, L"Global\\VEDUDUZO apo-endpoint");
    if (!lock) return Refused("make the lock", GetLastError());
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(lock);
    return 0;
}

void Dump(HKEY key, const std::wstring& path) {
    std::printf("%ls\n", path.c_str());
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD length = DWORD(std::size(name)), type = 0, size = 0;
        if (RegEnumValueW(key, i, name, &length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::vector<BYTE> bytes(size);
        length = DWORD(std::size(name));
        RegEnumValueW(key, i, name, &length, nullptr, &type, bytes.data(), &size);
        std::printf("  %ls = %lu:", name, static_cast<unsigned long>(type));
        for (BYTE b : bytes) std::printf(" %02X", b);
        std::printf("\n");
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = DWORD(std::size(name));
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, name, REG_OPTION_OPEN_LINK, KEY_READ | KEY_WOW64_64KEY, &child) != ERROR_SUCCESS)
            continue;
        Dump(child, path + L"\\" + name);
        RegCloseKey(child);
    }
}

int DumpKeys(int count, char** paths) {
    for (int i = 0; i < count; ++i) {
        std::wstring path = Wide(paths[i]);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | KEY_WOW64_64KEY, &key) !=
            ERROR_SUCCESS) {
            std::printf("%ls absent\n", path.c_str());
            continue;
        }
        Dump(key, path);
        RegCloseKey(key);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "link" && argc == 4) return Link(Wide(argv[2]), Wide(argv[3]));
    if (command == "unlink" && argc == 3) return Unlink(Wide(argv[2]));
    if (command == "hold-lock" && argc == 2) return HoldLock();
    if (command == "dump") return DumpKeys(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: endpoint_faults link PATH TARGET | unlink PATH | hold-lock | dump PATH...\n");
    return 2;
}
