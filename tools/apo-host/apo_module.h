// The effect's module as COM sees it: loaded through the platform, registered, asked for the
// effect class, and unregistered and let go at the end.
#pragma once

#include <string>

#include "platform/apo.h"
#include "platform/module.h"
#include "tools/apo-host/com_ref.h"

// {8984125E-45EA-406B-AADF-465D26051E67}
inline constexpr CLSID CLSID_Effect = {0x8984125E, 0x45EA, 0x406B, {0xAA, 0xDF, 0x46, 0x5D, 0x26, 0x05, 0x1E, 0x67}};

class ApoModule {
public:
    // Loads the file and finds its entry points; HostError when it is missing or no COM server.
    explicit ApoModule(const std::string& path);
    ApoModule(const ApoModule&) = delete;
    ApoModule& operator=(const ApoModule&) = delete;
    // Unregisters (when registered) and frees the module; every object of it must be gone.
    ~ApoModule();

    void Register();
    // The effect through CoCreateInstance, as the audio engine creates it.
    ComRef<IAudioProcessingObject> CreateEffect();

private:
    typedef HRESULT(STDMETHODCALLTYPE* EntryPoint)();

    std::string path_;
    HMODULE module_ = nullptr;
    EntryPoint registerServer_ = nullptr;
    EntryPoint unregisterServer_ = nullptr;
    bool registered_ = false;
};

// The default module: VEDUDUZO.DLL beside the running executable.
std::string ModuleBesideExecutable();
