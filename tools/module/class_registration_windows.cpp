#include "tools/module/class_registration.h"

#include <filesystem>

#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"
#include "tools/module/class_keys.h"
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

std::optional<std::vector<WideString>> PlanEffectClassRegistration() {
    std::optional<WideString> server = RegisteredEffectServer();
    HostRunMark mark = EffectClassHostRunMark();
    if (server && mark == HostRunMark::LiveRun)
        throw ToolError(
            "the effect class is registered by a running apo-host for its run only: let it end, "
            "then install");
    if (server && mark == HostRunMark::None && Exists(*server)) return std::nullopt;
    std::string module = ModuleBesideExecutable();
    if (!Exists(WideText(module)))
        throw ToolError("the module " + PathText(module) +
                        " is missing: apo-endpoint registers the VEDUDUZO.DLL beside it; unpack the whole package "
                        "into one folder");
    return AbsentClassKeys();
}

void RegisterEffectClass() {
    ServerModule(WideText(ModuleBesideExecutable())).Register(kRefusedRemedy);
    RemoveHostRunMark();
}

std::string UnregisterEffectClass(const std::vector<WideString>& created) {
    std::optional<WideString> server = RegisteredEffectServer();
    std::string note;
    if (server) {
        try {
            ServerModule(Exists(*server) ? *server : WideText(ModuleBesideExecutable())).Unregister(kRefusedRemedy);
        } catch (const ToolError& failure) {
            note = failure.what();
        }
    }
    DeleteClassKeys(created);
    return note;
}
