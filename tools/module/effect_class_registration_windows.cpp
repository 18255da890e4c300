#include "tools/module/effect_class_registration.h"

#include <windows.h>

#include <cwchar>

#include "platform/module_ids.h"
#include "tools/common/registry_key.h"
#include "tools/common/tool_error.h"
#include "tools/module/class_keys.h"

namespace {

constexpr wchar_t kRunValue[] = L"apo-host run";

WideString ClassKey() { return L"CLSID\\" + WideText(kEffectClassText); }

// A text value of the class's keys (empty `name` for the default); none when the key or the
// value is missing, or holds no text. A REG_EXPAND_SZ value comes expanded.
std::optional<WideString> ClassText(const WideString& path, const WideString& name) {
    std::optional<RegistryKey> key = RegistryKey::Open(kClassKeys, path);
    std::optional<RegistryValue> value = key ? key->Read(name) : std::nullopt;
    if (!value) return std::nullopt;
    bool expand = value->type == REG_EXPAND_SZ;
    if (expand) value->type = REG_SZ;
    std::optional<WideString> text = ValueText(*value);
    if (!text || !expand) return text;
    wchar_t expanded[MAX_PATH * 4];
    DWORD length = ExpandEnvironmentStringsW(text->c_str(), expanded, DWORD(std::size(expanded)));
    if (length == 0 || length > std::size(expanded)) return std::nullopt;
    return WideString(expanded);
}

// "PID CREATION" of a process that is running; "" when there is none with that ID.
WideString RunningProcess(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return {};
    FILETIME created, exited, kernel, user;
    DWORD exitCode = 0;
    bool running = GetProcessTimes(process, &created, &exited, &kernel, &user) &&
                   GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    if (!running) return {};
    return std::to_wstring(pid) + L" " +
           std::to_wstring((ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

}  // namespace

std::optional<WideString> RegisteredEffectServer() { return ClassText(ClassKey() + L"\\InprocServer32", L""); }

HostRunMark EffectClassHostRunMark() {
    std::optional<WideString> mark = ClassText(ClassKey(), kRunValue);
    if (!mark) return HostRunMark::None;
    bool live = *mark == RunningProcess(DWORD(std::wcstoul(mark->c_str(), nullptr, 10)));
    return live ? HostRunMark::LiveRun : HostRunMark::EndedRun;
}

void MarkEffectClassForThisRun() {
    RegistryKey::Create(kClassKeys, ClassKey()).Write(kRunValue, TextValue(RunningProcess(GetCurrentProcessId())));
}

void RemoveHostRunMark() {
    if (std::optional<RegistryKey> key = RegistryKey::Open(kClassKeys, ClassKey(), KEY_READ | KEY_SET_VALUE))
        key->Delete(kRunValue);
}
