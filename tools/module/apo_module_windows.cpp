#include "tools/module/apo_module.h"

#include <windows.h>

#include <optional>

#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/module/effect_class_registration.h"

// The class as it is registered is used as it is; a missing registration, or one that a killed
// run left, makes the host load the file and register it, marked as this run's.
void ApoModule::Register() {
    std::optional<std::wstring> server = RegisteredEffectServer();
    bool leftOver = server && EffectClassHostRunMark() == HostRunMark::EndedRun;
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
    if (IsAccessDenied(hr))
        throw ToolError("registering " + PathText(path_) + " was refused (" + HresultText(hr) +
                        "): run elevated, or register the module first (regsvr32)");
    registered_ = true;
    if (FAILED(hr)) throw ToolError("DllRegisterServer of " + PathText(path_) + " failed: " + HresultText(hr));
    MarkEffectClassForThisRun();
}
