#include "tools/module/class_registration.h"

#include <windows.h>

#include <filesystem>
#include <optional>

#include "platform/module.h"
#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/module/effect_class_registration.h"
#include "tools/module/executable_folder.h"

namespace {

typedef HRESULT(STDMETHODCALLTYPE* EntryPoint)();

// The module's own DllRegisterServer or DllUnregisterServer, the module loaded for the call only.
HRESULT CallEntry(const std::wstring& path, const char* entry) {
    std::string name = PathText(NarrowText(path));
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) throw ToolError("cannot load module " + name + ": error " + std::to_string(GetLastError()));
    EntryPoint function = ExportAs<EntryPoint>(GetProcAddress(module, entry));
    HRESULT hr = function ? function() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    FreeLibrary(module);
    if (IsAccessDenied(hr))
        throw ToolError(std::string(entry) + " of " + name + " was refused (" + HresultText(hr) +
                        "): run apo-endpoint elevated (as administrator)");
    if (FAILED(hr)) throw ToolError(std::string(entry) + " of " + name + " failed: " + HresultText(hr));
    return hr;
}

bool Exists(const std::wstring& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

bool RegisterEffectClass() {
    std::optional<std::wstring> server = RegisteredEffectServer();
    HostRunMark mark = EffectClassHostRunMark();
    if (server && mark == HostRunMark::LiveRun)
        throw ToolError(
            "the effect class is registered by a running apo-host for its run only: let it end, "
            "then install");
    if (server && mark == HostRunMark::None && Exists(*server)) return false;
    std::string module = ModuleBesideExecutable();
    std::wstring path = WideText(module);
    if (!Exists(path))
        throw ToolError("the module " + PathText(module) +
                        " is missing: apo-endpoint registers the VEDUDUZO.DLL beside it; unpack the whole package "
                        "into one folder");
    CallEntry(path, "DllRegisterServer");
    RemoveHostRunMark();
    return true;
}

bool UnregisterEffectClass() {
    std::optional<std::wstring> server = RegisteredEffectServer();
    if (!server || EffectClassHostRunMark() == HostRunMark::LiveRun) return false;
    std::wstring path = Exists(*server) ? *server : WideText(ModuleBesideExecutable());
    CallEntry(path, "DllUnregisterServer");
    return true;
}
