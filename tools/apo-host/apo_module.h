// The effect's module as COM sees it: loaded through the platform, registered, asked for the
// effect class, and unregistered and let go at the end. On Windows a class that the platform has
// registered already is used as it is, and the file is not loaded.
#pragma once

#include <string>

#include "platform/apo.h"
#include "platform/com_ref.h"
#include "platform/module.h"
#include "platform/module_ids.h"

class ApoModule {
public:
    // Names the file; nothing is loaded yet.
    explicit ApoModule(const std::string& path);
    ApoModule(const ApoModule&) = delete;
    ApoModule& operator=(const ApoModule&) = delete;
    // Unregisters (when registered) and frees the module; every object of it must be gone.
    ~ApoModule();

    // Loads the file, finds its entry points and registers it (unless the class is registered
    // already, on Windows). ToolError when it is missing, no COM server, or refuses.
    void Register();
    // The effect through CoCreateInstance, as the audio engine creates it.
    ComRef<IAudioProcessingObject> CreateEffect();
    // ToolError when the engine module DIRIVAVE.DLL is not beside the module this run registered
    // (a registration found in place is taken as it is): the effect then runs
    // without an engine and no analysis ever happens, which would otherwise show only as missing spectra.
    void RequireEngine() const;

private:
    // Whether a file DIRIVAVE.DLL is in the module's folder.
    bool EngineBeside() const;

    typedef HRESULT(STDMETHODCALLTYPE* EntryPoint)();

    std::string path_;
    HMODULE module_ = nullptr;
    EntryPoint registerServer_ = nullptr;
    EntryPoint unregisterServer_ = nullptr;
    bool registered_ = false;
};

// The default module: VEDUDUZO.DLL beside the running executable.
std::string ModuleBesideExecutable();
