#include "tools/apo-host/apo_module.h"

#include "platform/module_ids.h"
#include "tools/common/hresult_text.h"
#include "tools/common/path_text.h"
#include "tools/common/tool_error.h"

ApoModule::ApoModule(const std::string& path) : path_(path) {}

ApoModule::~ApoModule() {
    if (registered_) unregisterServer_();
    if (module_) FreeLibrary(module_);
}

// The same on both platforms: COM finds the class through its registration.
ComRef<IAudioProcessingObject> ApoModule::CreateEffect() {
    ComRef<IAudioProcessingObject> effect;
    HRESULT hr = CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioProcessingObject,
                                  reinterpret_cast<LPVOID*>(effect.Out()));
    if (FAILED(hr))
        throw ToolError("module " + PathText(path_) + " does not serve the effect class " + kEffectClassText + ": " +
                        HresultText(hr));
    return effect;
}

void ApoModule::RequireEngine() const {
    // Only a file this run registered is known to serve the class; a registration found in place
    // names a file of its own, with its own engine.
    if (registered_ && !EngineBeside())
        throw ToolError("the engine module DIRIVAVE.DLL was not found beside the module " + PathText(path_));
}
