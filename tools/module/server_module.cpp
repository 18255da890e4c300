#include "tools/module/server_module.h"

#include "platform/module_load.h"
#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"

namespace {

// Why the loader said no, in the words of the errors a wrong module gives.
std::string LoadFailure(DWORD error) {
    switch (error) {
    case ERROR_MOD_NOT_FOUND:
        return ", which needs a module that is missing: " + Win32ErrorText(error);
    case 193:  // ERROR_BAD_EXE_FORMAT
        return ", which is not a module this platform loads: " + Win32ErrorText(error);
    case ERROR_DLL_INIT_FAILED:
        return ", whose DllMain refused to load: " + Win32ErrorText(error);
    default:
        return ": " + Win32ErrorText(error);
    }
}

}  // namespace

ServerModule::ServerModule(const WideString& path)
    : name_(PathText(NarrowText(path, "the module's path is not UTF-16 text"))),
      module_(LoadModuleAt(path.c_str(), platform_loader::TakesSearchFlags())) {
    if (!module_) throw ToolError("cannot load module " + name_ + LoadFailure(GetLastError()));
    registerServer_ = ExportAs<EntryPoint>(GetProcAddress(module_, "DllRegisterServer"));
    unregisterServer_ = ExportAs<EntryPoint>(GetProcAddress(module_, "DllUnregisterServer"));
    bool classObject = GetProcAddress(module_, "DllGetClassObject") != nullptr;
    bool canUnload = GetProcAddress(module_, "DllCanUnloadNow") != nullptr;
    if (!registerServer_ || !unregisterServer_ || !classObject || !canUnload) {
        FreeLibrary(module_);
        throw ToolError("module " + name_ + " is not a COM server: it lacks the four entry points");
    }
}

ServerModule::~ServerModule() { FreeLibrary(module_); }

void ServerModule::Register(const std::string& remedy) const { Call("DllRegisterServer", registerServer_, remedy); }

void ServerModule::Unregister(const std::string& remedy) const {
    Call("DllUnregisterServer", unregisterServer_, remedy);
}

void ServerModule::Call(const char* entry, EntryPoint function, const std::string& remedy) const {
    HRESULT hr = function();
    if (IsAccessDenied(hr))
        throw ToolError(std::string(entry) + " of " + name_ + " was refused (" + HresultText(hr) + "): " + remedy);
    if (FAILED(hr)) throw ToolError(std::string(entry) + " of " + name_ + " failed: " + HresultText(hr));
}
