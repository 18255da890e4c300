#include "tools/module/apo_module.h"

#include <filesystem>

#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

namespace {

// Why the loader said no, for the errors a wrong --module gives.
std::string LoadError(DWORD error) {
    std::string code = "error " + std::to_string(error);
    switch (error) {
    case ERROR_MOD_NOT_FOUND:
        return "it needs a module that is missing (" + code + ")";
    case 193:  // ERROR_BAD_EXE_FORMAT
        return "not a module this platform loads (" + code + ")";
    case ERROR_DLL_INIT_FAILED:
        return "its DllMain refused to load (" + code + ")";
    default:
        return code;
    }
}

}  // namespace

// The registration records the module's whole path, so the platform loads it by that. The
// layer's registry lives in the process, so nothing of a run's registration outlives it.
void ApoModule::Register() {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path_, error);
    RequireFile(absolute);
    // Paths are UTF-8 on Linux; the platform takes UTF-16.
    server_ = WideText(absolute.string(), "cannot load module " + PathText(path_) + ": its path is not UTF-8 text");
    module_ = LoadLibraryW(server_.c_str());
    if (!module_) throw ToolError("cannot load module " + PathText(path_) + ": " + LoadError(GetLastError()));
    registerServer_ = ExportAs<EntryPoint>(GetProcAddress(module_, "DllRegisterServer"));
    unregisterServer_ = ExportAs<EntryPoint>(GetProcAddress(module_, "DllUnregisterServer"));
    bool classObject = GetProcAddress(module_, "DllGetClassObject") != nullptr;
    bool canUnload = GetProcAddress(module_, "DllCanUnloadNow") != nullptr;
    if (!registerServer_ || !unregisterServer_ || !classObject || !canUnload)
        throw ToolError("module " + PathText(path_) + " is not a COM server: it lacks the four entry points");
    HRESULT hr = registerServer_();
    if (FAILED(hr))
        throw ToolError("DllRegisterServer of " + PathText(absolute.string()) + " failed: " + HresultText(hr));
    registered_ = true;
}
