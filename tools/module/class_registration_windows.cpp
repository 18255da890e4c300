#include "tools/module/class_registration.h"

#include <filesystem>
#include <optional>

#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/module/effect_class_registration.h"
#include "tools/module/executable_folder.h"
#include "tools/module/server_module.h"

namespace {

constexpr char kRefusedRemedy[] = "run apo-endpoint elevated (as administrator)";

bool Exists(const WideString& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

bool RegisterEffectClass() {
    std::optional<WideString> server = RegisteredEffectServer();
    HostRunMark mark = EffectClassHostRunMark();
    if (server && mark == HostRunMark::LiveRun)
        throw ToolError(
            "the effect class is registered by a running apo-host for its run only: let it end, "
            "then install");
    if (server && mark == HostRunMark::None && Exists(*server)) return false;
    std::string module = ModuleBesideExecutable();
    WideString path = WideText(module);
    if (!Exists(path))
        throw ToolError("the module " + PathText(module) +
                        " is missing: apo-endpoint registers the VEDUDUZO.DLL beside it; unpack the whole package "
                        "into one folder");
    ServerModule(path).Register(kRefusedRemedy);
    RemoveHostRunMark();
    return true;
}

bool UnregisterEffectClass() {
    std::optional<WideString> server = RegisteredEffectServer();
    if (!server || EffectClassHostRunMark() == HostRunMark::LiveRun) return false;
    ServerModule(Exists(*server) ? *server : WideText(ModuleBesideExecutable())).Unregister(kRefusedRemedy);
    return true;
}
