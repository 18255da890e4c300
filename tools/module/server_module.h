// The effect's module as the tools load it themselves, on both platforms: its file loaded as a COM
// server, and registered or unregistered through its own entry points. apo-host keeps it loaded
// for its run; apo-endpoint for the one call.
#pragma once

#include <string>

#include "platform/module.h"
#include "tools/common/wide_text.h"

class ServerModule {
public:
    // Loads the file at the full path `path`, the modules it needs taken from its own folder or
    // the system folder, as the engine module is. ToolError "cannot load module PATH: ..." when the
    // platform does not load it, "module PATH is not a COM server: ..." when it lacks the entry
    // points of one.
    explicit ServerModule(const WideString& path);
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;
    ~ServerModule();

    // DllRegisterServer and DllUnregisterServer. ToolError "ENTRY of PATH was refused (...):
    // `remedy`" when access is denied, "ENTRY of PATH failed: ..." otherwise; a registration
    // that fails may have written part of itself, which unregistering removes.
    void Register(const std::string& remedy) const;
    void Unregister(const std::string& remedy) const;

private:
    typedef HRESULT(STDMETHODCALLTYPE* EntryPoint)();
    void Call(const char* entry, EntryPoint function, const std::string& remedy) const;

    std::string name_;
    HMODULE module_;
    EntryPoint registerServer_;
    EntryPoint unregisterServer_;
};
