#include "tools/apo-endpoint/key_ownership.h"

#include <windows.h>

#include <aclapi.h>

#include "tools/apo-endpoint/value_changes.h"
#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/registry_key.h"
#include "tools/common/tool_error.h"

namespace {

// The group too: setting the owner alone makes Wine reset it, and giving back all three is exact.
constexpr SECURITY_INFORMATION kHeldSecurity = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                               DACL_SECURITY_INFORMATION;

void EnablePrivilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        throw ToolError("cannot open the process's token: " + Win32ErrorText(GetLastError()));
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool enabled = LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) &&
                   AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                   GetLastError() != ERROR_NOT_ALL_ASSIGNED;
    CloseHandle(token);
    if (!enabled)
        throw ToolError("--take-ownership needs the privilege " + NarrowText(name) +
                        ": run apo-endpoint elevated (as administrator)");
}

}  // namespace

KeyOwnership::KeyOwnership(const WideString& path) {
    EnablePrivilege(L"SeTakeOwnershipPrivilege");
    // Giving the key back to an owner other than us (TrustedInstaller) takes this one.
    EnablePrivilege(L"SeRestorePrivilege");
    try {
        for (const WideString& key : {path, SubkeyPath(path, kFxSubkey), SubkeyPath(path, kPropertiesSubkey)})
            Take(key);
    } catch (const ToolError&) {
        GiveBack();
        throw;
    }
}

void KeyOwnership::Take(const WideString& path) {
    std::optional<RegistryKey> owned = RegistryKey::Open(kMachineKeys, path, READ_CONTROL | WRITE_OWNER);
    if (!owned) return;
    Held held{path, {}};
    DWORD size = 0;
    RegGetKeySecurity(owned->Handle(), kHeldSecurity, nullptr, &size);
    held.descriptor.resize(size);
    LSTATUS status = RegGetKeySecurity(owned->Handle(), kHeldSecurity, held.descriptor.data(), &size);
    if (status != ERROR_SUCCESS) throw RegistryFailure(kMachineKeys, "read the security of", path, status);
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(administrators);
    CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize);
    SECURITY_DESCRIPTOR owner;
    InitializeSecurityDescriptor(&owner, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&owner, administrators, FALSE);
    status = RegSetKeySecurity(owned->Handle(), OWNER_SECURITY_INFORMATION, &owner);
    if (status != ERROR_SUCCESS) throw RegistryFailure(kMachineKeys, "take ownership of", path, status);
    held_.push_back(held);  // from here on, given back at the end

    // The original entries, and one granting the administrators full control, inherited by a
    // subkey made under it (FxProperties).
    std::optional<RegistryKey> granted = RegistryKey::Open(kMachineKeys, path, WRITE_DAC);
    if (!granted) throw RegistryFailure(kMachineKeys, "grant write access to", path, ERROR_FILE_NOT_FOUND);
    BOOL present = FALSE, defaulted = FALSE;
    PACL original = nullptr;
    GetSecurityDescriptorDacl(held.descriptor.data(), &present, &original, &defaulted);
    EXPLICIT_ACCESS_W grant{};
    grant.grfAccessPermissions = KEY_ALL_ACCESS;
    grant.grfAccessMode = GRANT_ACCESS;
    grant.grfInheritance = CONTAINER_INHERIT_ACE;
    grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    grant.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
    grant.Trustee.ptstrName = reinterpret_cast<LPWSTR>(administrators);
    PACL granting = nullptr;
    DWORD error = SetEntriesInAclW(1, &grant, present ? original : nullptr, &granting);
    if (error != ERROR_SUCCESS) throw RegistryFailure(kMachineKeys, "extend the access list of", path, LSTATUS(error));
    SECURITY_DESCRIPTOR dacl;
    InitializeSecurityDescriptor(&dacl, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&dacl, TRUE, granting, FALSE);
    status = RegSetKeySecurity(granted->Handle(), DACL_SECURITY_INFORMATION, &dacl);
    LocalFree(granting);
    if (status != ERROR_SUCCESS) throw RegistryFailure(kMachineKeys, "grant write access to", path, status);
}

KeyOwnership::~KeyOwnership() { GiveBack(); }

// A destructor's work, so it cannot throw: a key that cannot be given back is named on standard
// error, with its original security as the platform shows it.
void KeyOwnership::GiveBack() {
    for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
        try {
            // A key the change deleted (FxProperties, by remove) has nothing to give back.
            std::optional<RegistryKey> key = RegistryKey::Open(kMachineKeys, held->path, WRITE_OWNER | WRITE_DAC);
            LSTATUS status = key ? RegSetKeySecurity(key->Handle(), kHeldSecurity, held->descriptor.data())
                                 : LSTATUS(ERROR_SUCCESS);
            if (status != ERROR_SUCCESS)
                throw RegistryFailure(kMachineKeys, "give back the owner and access list of", held->path, status);
        } catch (const ToolError& failure) {
            WriteLine(stderr, std::string("apo-endpoint: ") + failure.what());
        }
    }
    held_.clear();
}
