/*
 * Takes over an endpoint's key and its two subkeys for the lifetime of a KeyOwnership object. The
 * constructor enables the needed privileges and then runs Take on each key, which saves the
 * security descriptor, makes the administrators the owner and widens the access list. The saved
 * descriptors gather in held_, and GiveBack writes them back from there, either from the
 * destructor or from the constructor when a later key fails. A key enters held_ as soon as its
 * owner has changed, so a half-taken key is restored as well.
 */
#include "tools/apo-endpoint/key_ownership.h"

#include <windows.h>

#include <aclapi.h>

#include "tools/apo-endpoint/registry_access.h"
#include "tools/apo-endpoint/value_changes.h"
#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

namespace {

// The group too: setting the owner alone makes Wine reset it, and giving back all three is exact.
constexpr SECURITY_INFORMATION kHeldSecurity = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                               DACL_SECURITY_INFORMATION;

// Returns the error for the caller to throw; `what` is worded to be followed by "of", as in
// "cannot take ownership of" and the key.
ToolError Refused(const std::string& what, const std::wstring& path, DWORD error) {
    return ToolError("cannot " + what + " of " + KeyText(path) + ": error " + std::to_string(error) +
                     (error == ERROR_ACCESS_DENIED ? " (run apo-endpoint elevated, as administrator)" : ""));
}

void EnablePrivilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        throw ToolError("cannot open the process's token: error " + std::to_string(GetLastError()));
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges also returns success when the token lacks the privilege and reports
    // that only through GetLastError, so both are tested, before CloseHandle can change the last
    // error.
    bool enabled = LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) &&
                   AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                   GetLastError() != ERROR_NOT_ALL_ASSIGNED;
    CloseHandle(token);
    if (!enabled)
        throw ToolError("--take-ownership needs the privilege " + NarrowText(name) +
                        ": run apo-endpoint elevated (as administrator)");
}

// A null handle means that the key does not exist; other failures throw. The caller closes the
// handle. The 64-bit view makes a 32-bit build reach the same keys.
HKEY OpenForSecurity(const std::wstring& path, REGSAM access) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access | KEY_WOW64_64KEY, &key);
    if (status == ERROR_FILE_NOT_FOUND) return nullptr;
    if (status != ERROR_SUCCESS) throw Refused("open the security", path, DWORD(status));
    return key;
}

}  // namespace

KeyOwnership::KeyOwnership(const std::wstring& path) {
    EnablePrivilege(L"SeTakeOwnershipPrivilege");
    // Giving the key back to an owner other than us (TrustedInstaller) takes this one.
    EnablePrivilege(L"SeRestorePrivilege");
    try {
        for (const std::wstring& key : {path, SubkeyPath(path, kFxSubkey), SubkeyPath(path, kPropertiesSubkey)})
            Take(key);
    } catch (const ToolError&) {
        // A constructor that throws never gets its destructor run, so the keys taken so far must
        // be given back here.
        GiveBack();
        throw;
    }
}

void KeyOwnership::Take(const std::wstring& path) {
    HKEY key = OpenForSecurity(path, READ_CONTROL | WRITE_OWNER);
    // A missing subkey is simply skipped, as an endpoint need not have FxProperties.
    if (!key) return;
    Held held{path, {}};
    DWORD size = 0;
    // This call only asks for the size and is expected to fail for want of a buffer; the status of
    // the second call is the one that counts.
    RegGetKeySecurity(key, kHeldSecurity, nullptr, &size);
    held.descriptor.resize(size);
    LSTATUS status = RegGetKeySecurity(key, kHeldSecurity, held.descriptor.data(), &size);
    if (status != ERROR_SUCCESS) {
        RegCloseKey(key);
        throw Refused("read the security", path, DWORD(status));
    }
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(administrators);
    CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize);
    SECURITY_DESCRIPTOR owner;
    InitializeSecurityDescriptor(&owner, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&owner, administrators, FALSE);
    // Only the owner is written here. The access list may still deny changing itself, but an owner
    // may always rewrite it, which the second open below relies on.
    status = RegSetKeySecurity(key, OWNER_SECURITY_INFORMATION, &owner);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) throw Refused("take ownership", path, DWORD(status));
    held_.push_back(held);  // from here on, given back at the end

    // The original entries, and one granting the administrators full control, inherited by a
    // subkey made under it (FxProperties).
    BOOL present = FALSE, defaulted = FALSE;
    PACL original = nullptr;
    // `original` points into held.descriptor, so it is not freed and stays valid only while this
    // local copy lives.
    GetSecurityDescriptorDacl(held.descriptor.data(), &present, &original, &defaulted);
    EXPLICIT_ACCESS_W grant{};
    grant.grfAccessPermissions = KEY_ALL_ACCESS;
    grant.grfAccessMode = GRANT_ACCESS;
    grant.grfInheritance = CONTAINER_INHERIT_ACE;
    grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    grant.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
    grant.Trustee.ptstrName = reinterpret_cast<LPWSTR>(administrators);
    PACL granting = nullptr;
    // Builds a new list that keeps the original entries; it is allocated by the system and
    // released with LocalFree below.
    DWORD error = SetEntriesInAclW(1, &grant, present ? original : nullptr, &granting);
    if (error != ERROR_SUCCESS) throw Refused("extend the access list", path, error);
    SECURITY_DESCRIPTOR dacl;
    InitializeSecurityDescriptor(&dacl, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&dacl, TRUE, granting, FALSE);
    // Access is checked when a key is opened, so the earlier handle, opened without WRITE_DAC,
    // would not do; a fresh one benefits from the new ownership.
    key = OpenForSecurity(path, WRITE_DAC);
    status = key ? RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &dacl) : LSTATUS(ERROR_FILE_NOT_FOUND);
    if (key) RegCloseKey(key);
    LocalFree(granting);
    if (status != ERROR_SUCCESS) throw Refused("grant write access", path, DWORD(status));
}

KeyOwnership::~KeyOwnership() { GiveBack(); }

// A destructor's work, so it cannot throw: a key that cannot be given back is named on standard
// error, with its original security as the platform shows it.
void KeyOwnership::GiveBack() {
    // Goes backwards through the keys, so the subkeys are given back before the endpoint's key. A
    // failure is reported and the loop goes on, so one stuck key does not keep the rest.
    for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
        HKEY key = nullptr;
        LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, held->path.c_str(), 0,
                                       WRITE_OWNER | WRITE_DAC | KEY_WOW64_64KEY, &key);
        if (status == ERROR_SUCCESS) {
            status = RegSetKeySecurity(key, kHeldSecurity, held->descriptor.data());
            RegCloseKey(key);
        }
        // A key the change deleted (FxProperties, by remove) has nothing to give back.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            WriteLine(stderr, "apo-endpoint: cannot give " + KeyText(held->path) +
                                  " back its owner and access list: error " + std::to_string(status));
    }
    held_.clear();
}
