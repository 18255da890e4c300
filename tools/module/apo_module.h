// The effect's module as COM sees it: loaded through the platform, registered, asked for the
// effect class, and unregistered and let go at the end. On Windows a class that is registered
// already is used as it is, and the file is not loaded, unless that registration is one a run of
// the host made and left when it was killed: the run registers its own over it, and unregisters
// at its end as usual.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/apo.h"
#include "platform/com_ref.h"
#include "platform/module_ids.h"
#include "tools/common/wide_text.h"
#include "tools/module/server_module.h"

class ApoModule {
public:
    // Names the file; nothing is loaded yet.
    explicit ApoModule(const std::string& path);
    ApoModule(const ApoModule&) = delete;
    ApoModule& operator=(const ApoModule&) = delete;
    // Unregisters (when registered) and frees the module; every object of it must be gone.
    ~ApoModule();

    // Loads the file, finds its entry points and registers it (unless the class is registered
    // already, on Windows). ToolError when it is empty, missing, a folder, no COM server, or
    // refuses, or when a registration found in place names a file that does not exist.
    void Register();
    // The effect through CoCreateInstance, as the audio engine creates it.
    ComRef<IAudioProcessingObject> CreateEffect();
    // ToolError when the engine module is neither beside the module that COM loads (this run's,
    // or the one a registration found in place names) nor in the system folder: the effect then
    // runs without an engine and no analysis ever happens, which would otherwise show only as
    // missing spectra.
    void RequireEngine() const;

private:
    // ToolError when path_, as `file` in the platform's form, cannot be a module: empty, missing
    // or a folder.
    void RequireFile(const std::filesystem::path& file) const;
    // Loads server_ and registers it for the run.
    void LoadAndRegister();

    std::string path_;
    // The full path of the file that COM loads for the class.
    WideString server_;
    // The file as this run loaded it; none when the class was registered already.
    std::optional<ServerModule> loaded_;
    bool registered_ = false;
};
