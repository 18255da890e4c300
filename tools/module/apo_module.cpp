#include "tools/module/apo_module.h"

#include "platform/engine_file.h"
#include "platform/module_ids.h"
#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"

ApoModule::ApoModule(const std::string& path) : path_(path) {}

namespace {

constexpr char kRefusedRemedy[] = "run elevated, or register the module first (regsvr32)";

}  // namespace

ApoModule::~ApoModule() {
    if (!registered_) return;
    try {
        loaded_->Unregister(kRefusedRemedy);
    } catch (const ToolError&) {
        // What the end of a run cannot unregister is left, as a killed run leaves it.
    }
}

void ApoModule::LoadAndRegister() {
    loaded_.emplace(server_);
    // One that fails part way is unregistered at the end too.
    registered_ = true;
    loaded_->Register(kRefusedRemedy);
}

// The same on both platforms: COM finds the class through its registration.
ComRef<IAudioProcessingObject> ApoModule::CreateEffect() {
    ComRef<IAudioProcessingObject> effect;
    HRESULT hr = CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioProcessingObject,
                                  reinterpret_cast<LPVOID*>(effect.Out()));
    if (FAILED(hr))
        throw ToolError("module " + PathText(NarrowText(server_)) + " does not serve the effect class " +
                        kEffectClassText + ": " + HresultText(hr));
    return effect;
}

// Loaded by the effect's own call, so that the check cannot disagree with the effect (a load as
// data follows another search on Wine), and let go at once.
void ApoModule::RequireEngine() const {
    HMODULE engine = LoadEngineFor(server_.c_str(), platform_loader::TakesSearchFlags());
    if (!engine)
        throw ToolError(std::string("the engine module ") + kEngineFileNameText + " was not found beside the module " +
                        PathText(NarrowText(server_)) + " nor in the system folder");
    FreeLibrary(engine);
}

void ApoModule::RequireFile(const std::filesystem::path& file) const {
    if (path_.empty()) throw ToolError("--module is empty");
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(file, error);
    if (std::filesystem::is_directory(status)) throw ToolError(PathText(path_) + " is a folder, not a module");
    if (!std::filesystem::is_regular_file(status)) throw ToolError("module " + PathText(path_) + " does not exist");
}
