// key_security PATH: the owner, group and access list of HKLM\PATH in the 64-bit view as SDDL
// text, so that a test can see that a change gave a key back its security as it was.
#include <windows.h>

#include <sddl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::wstring path(argv[1], argv[1] + std::strlen(argv[1]));  // ASCII: the endpoints' keys
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, READ_CONTROL | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return 1;
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                      DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    RegGetKeySecurity(key, what, nullptr, &size);
    std::vector<BYTE> descriptor(size);
    LSTATUS status = RegGetKeySecurity(key, what, descriptor.data(), &size);
    RegCloseKey(key);
    LPWSTR text = nullptr;
    if (status != ERROR_SUCCESS ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1, what, &text, nullptr))
        return 1;
    std::printf("%ls\n", text);
    LocalFree(text);
    return 0;
}
