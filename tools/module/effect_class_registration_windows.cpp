#include "tools/module/effect_class_registration.h"

#include <windows.h>

#include <cwchar>

#include "platform/module_ids.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

namespace {

constexpr wchar_t kRunValue[] = L"apo-host run";

std::wstring ClassKey() { return L"CLSID\\" + WideText(kEffectClassText); }

// A text value of a key under HKEY_CLASSES_ROOT (null `name` for its default); none when the key
// or the value is missing. A REG_EXPAND_SZ value comes expanded, as REG_SZ.
std::optional<std::wstring> TextValue(const std::wstring& key, const wchar_t* name) {
    wchar_t text[MAX_PATH * 4];
    DWORD size = sizeof(text);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(text);
}

// "PID CREATION" of a process that is running; "" when there is none with that ID.
std::wstring RunningProcess(DWORD pid) {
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

std::optional<std::wstring> RegisteredEffectServer() { return TextValue(ClassKey() + L"\\InprocServer32", nullptr); }

HostRunMark EffectClassHostRunMark() {
    std::optional<std::wstring> mark = TextValue(ClassKey(), kRunValue);
    if (!mark) return HostRunMark::None;
    bool live = *mark == RunningProcess(DWORD(std::wcstoul(mark->c_str(), nullptr, 10)));
    return live ? HostRunMark::LiveRun : HostRunMark::EndedRun;
}

void MarkEffectClassForThisRun() {
    std::wstring mark = RunningProcess(GetCurrentProcessId());
    LSTATUS status = RegSetKeyValueW(HKEY_CLASSES_ROOT, ClassKey().c_str(), kRunValue, REG_SZ, mark.c_str(),
                                     DWORD(sizeof(wchar_t) * (mark.size() + 1)));
    if (status != ERROR_SUCCESS)
        throw ToolError("cannot mark the registration as this run's: error " + std::to_string(status));
}

void RemoveHostRunMark() { RegDeleteKeyValueW(HKEY_CLASSES_ROOT, ClassKey().c_str(), kRunValue); }
