#include "tools/apo-host/apo_module.h"

#include <windows.h>

#include <cwchar>
#include <optional>

#include "tools/common/hresult_text.h"
#include "tools/common/path_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

namespace {

// The value under the class key that marks a registration as one a run of the host made: that
// run's process ID and creation time, so that a later process given the same ID is not taken for
// it. Registering the class anew (regsvr32) recreates the key without it.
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

// Whether the class key carries the mark of a host run whose process is gone.
bool LeftByEndedRun() {
    std::optional<std::wstring> mark = TextValue(ClassKey(), kRunValue);
    if (!mark) return false;
    return *mark != RunningProcess(DWORD(std::wcstoul(mark->c_str(), nullptr, 10)));
}

bool AccessDenied(HRESULT hr) { return hr == E_ACCESSDENIED || hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED); }

}  // namespace

std::string ModuleBesideExecutable() {
    wchar_t self[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    std::wstring path(self, length);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"VEDUDUZO.DLL";
    return NarrowText(path, "the executable's own path is not UTF-16 text");
}

// The class as it is registered is used as it is; a missing registration, or one that a killed
// run left, makes the host load the file and register it, marked as this run's.
void ApoModule::Register() {
    std::optional<std::wstring> server = TextValue(ClassKey() + L"\\InprocServer32", nullptr);
    bool leftOver = server && LeftByEndedRun();
    if (server && !leftOver) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(*server, error))
            throw ToolError("the effect class is registered to " +
                            PathText(NarrowText(*server, "the registered module's path is not UTF-16 text")) +
                            ", which does not exist");
        server_ = *server;
        return;
    }
    std::wstring wide = WideText(path_, "cannot load module " + PathText(path_) + ": its path is not UTF-8 text");
    RequireFile(wide);
    std::error_code error;
    server_ = std::filesystem::absolute(wide, error).wstring();
    module_ = LoadLibraryW(wide.c_str());
    if (!module_)
        throw ToolError("cannot load module " + PathText(path_) + ": error " + std::to_string(GetLastError()));
    registerServer_ = ExportAs<EntryPoint>(GetProcAddress(module_, "DllRegisterServer"));
    unregisterServer_ = ExportAs<EntryPoint>(GetProcAddress(module_, "DllUnregisterServer"));
    if (!registerServer_ || !unregisterServer_)
        throw ToolError("module " + PathText(path_) + " is not a COM server: it cannot register itself");
    // One a killed run left is registered over, the same entries, and goes with this run's at its
    // end: removing it first would read its type library from a file that may be gone.
    HRESULT hr = registerServer_();
    if (AccessDenied(hr))
        throw ToolError("registering " + PathText(path_) + " was refused (" + HresultText(hr) +
                        "): run elevated, or register the module first (regsvr32)");
    registered_ = true;
    if (FAILED(hr)) throw ToolError("DllRegisterServer of " + PathText(path_) + " failed: " + HresultText(hr));
    std::wstring mark = RunningProcess(GetCurrentProcessId());
    LSTATUS status = RegSetKeyValueW(HKEY_CLASSES_ROOT, ClassKey().c_str(), kRunValue, REG_SZ, mark.c_str(),
                                     DWORD(sizeof(wchar_t) * (mark.size() + 1)));
    if (status != ERROR_SUCCESS)
        throw ToolError("cannot mark the registration as this run's: error " + std::to_string(status));
}
