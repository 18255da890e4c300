#include "tools/apo-host/apo_module.h"

#include <windows.h>

#include <filesystem>

#include "tools/common/hresult_text.h"
#include "tools/common/path_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

namespace {

bool ClassRegistered() {
    std::wstring serverKey = L"CLSID\\" + WideText(kEffectClassText) + L"\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, serverKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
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

// The class as the platform has it registered is used as it is; only a missing registration
// makes the host load the file.
void ApoModule::Register() {
    if (ClassRegistered()) return;
    std::wstring wide = WideText(path_, "cannot load module " + PathText(path_) + ": its path is not UTF-8 text");
    std::error_code error;
    if (!std::filesystem::is_regular_file(wide, error))
        throw ToolError("module " + PathText(path_) + " does not exist");
    module_ = LoadLibraryW(wide.c_str());
    if (!module_)
        throw ToolError("cannot load module " + PathText(path_) + ": error " + std::to_string(GetLastError()));
    registerServer_ = ExportAs<EntryPoint>(GetProcAddress(module_, "DllRegisterServer"));
    unregisterServer_ = ExportAs<EntryPoint>(GetProcAddress(module_, "DllUnregisterServer"));
    if (!registerServer_ || !unregisterServer_)
        throw ToolError("module " + PathText(path_) + " is not a COM server: it cannot register itself");
    HRESULT hr = registerServer_();
    if (AccessDenied(hr))
        throw ToolError("registering " + PathText(path_) + " was refused (" + HresultText(hr) +
                        "): run elevated, or register the module first (regsvr32)");
    registered_ = true;
    if (FAILED(hr)) throw ToolError("DllRegisterServer of " + PathText(path_) + " failed: " + HresultText(hr));
}

bool ApoModule::EngineBeside() const {
    std::wstring wide = WideText(path_, "module " + PathText(path_) + ": its path is not UTF-8 text");
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::absolute(wide, error).parent_path() / L"DIRIVAVE.DLL",
                                            error);
}
