#include "tools/apo-endpoint/engine_check.h"

#include <filesystem>

#include "platform/engine_file.h"
#include "platform/module_ids.h"
#include "tools/apo-endpoint/effect_slots.h"
#include "tools/common/console_text.h"
#include "tools/module/module_image.h"

namespace {

// The classes as the engine, a native process of the machine's, reads them: the machine's own,
// in the 64-bit view on 64-bit Windows. The platform's levels above the class keys may be links.
const RegistryRoot kEngineClasses{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, "HKLM", "run apo-endpoint elevated", 3};
constexpr WCHAR kClassesPath[] = WSTR("SOFTWARE\\Classes");

// The text of a value of the engine's classes; none when the key or the value is missing, or
// holds no text. A REG_EXPAND_SZ path is taken as written.
std::optional<WideString> ClassText(const WideString& path, const WideString& name) {
    std::optional<RegistryKey> key = RegistryKey::Open(kEngineClasses, SubkeyPath(kClassesPath, path));
    std::optional<RegistryValue> value = key ? key->Read(name) : std::nullopt;
    if (!value) return std::nullopt;
    if (value->type == REG_EXPAND_SZ) value->type = REG_SZ;
    return ValueText(*value);
}

// " (it is WHAT)" where a condition does not hold.
std::string Otherwise(bool holds, const std::string& what) { return holds ? "" : " (it is " + what + ")"; }

bool FileExists(const WideString& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

// The module's conditions: there, of the engine's machine, the engine module beside it; and its
// signature's note.
void CheckModule(const WideString& server, const EngineFacts& facts, EngineCheck& check) {
    std::string module = PathText(NarrowText(server));
    bool present = FileExists(server);
    check.conditions.push_back({"its module " + module + " is there", present,
                                "the module was moved or deleted: put it back, or run apo-endpoint remove, then "
                                "install from the package's folder"});
    if (!present) return;
    std::optional<ModuleImage> image = ReadModuleImage(server);
    std::string engine = MachineText(facts.machine);
    std::string package = facts.machine == kMachineX64 ? "win64" : "win32";
    bool engineMachine = image && image->machine == facts.machine;
    check.conditions.push_back(
        {"the module is built for the engine's machine, " + engine +
             Otherwise(engineMachine, image ? MachineText(image->machine) : std::string("no PE image")),
         engineMachine,
         "run apo-endpoint remove, then install from the " + package + " package, whose module the engine loads"});
    WCHAR engineModule[MAX_PATH];
    bool beside = EnginePathBeside(server.c_str(), engineModule) && FileExists(engineModule);
    check.conditions.push_back({std::string(kEngineFileNameText) + " lies beside the module", beside,
                                std::string("put the ") + kEngineFileNameText +
                                    " of the same package beside the module: without it the effect runs but "
                                    "publishes nothing"});
    if (!image) return;
    check.signature = image->signatureCarried
                          ? "the module carries a signature: where it is valid, the engine loads the effect into "
                            "graphs that play protected content too"
                          : "the module carries no signature: the engine loads the effect, but not into a graph "
                            "that plays protected content, which then plays without it";
}

}  // namespace

std::optional<WideString> EngineClassServer() {
    return ClassText(WSTR("CLSID\\") + WideText(kEffectClassText) + WSTR("\\InprocServer32"), WSTR(""));
}

EngineCheck CheckEngineLoad(const EndpointKeyName& endpoint, const EngineFacts& facts) {
    RequireCapture(endpoint);
    EngineCheck check;
    check.conditions.push_back({"the endpoint is active" + Otherwise(facts.active, facts.state), facts.active,
                                "enable the recording device, or plug it in"});
    std::optional<WideString> server = EngineClassServer();
    std::string install = "run apo-endpoint install";
    if (facts.machine == kMachineX64) install += " of the win64 package";
    check.conditions.push_back({std::string("the effect class is registered in ") +
                                    (facts.machine == kMachineX64 ? "the 64-bit view of " : "") +
                                    "HKLM\\SOFTWARE\\Classes, where the engine reads it",
                                server.has_value(), install});
    bool record = RegistryKey::Open(kEngineClasses,
                                    SubkeyPath(kClassesPath, WSTR("AudioEngine\\AudioProcessingObjects\\") +
                                                                 WideText(kEffectClassText)))
                      .has_value();
    check.conditions.push_back({"the class has its APO record (AudioEngine\\AudioProcessingObjects)", record,
                                "run apo-endpoint remove, then install, to register the module again"});
    if (server) CheckModule(*server, facts, check);
    for (const Condition& condition : BindingConditions(endpoint)) check.conditions.push_back(condition);
    return check;
}

std::string Verdict(const EndpointKeyName& endpoint, const EngineCheck& check) {
    for (const Condition& condition : check.conditions)
        if (!condition.holds)
            return "the engine cannot load the effect on endpoint " + endpoint.guid + " until " + condition.what +
                   ": " + condition.fix;
    return "the engine can load the effect on endpoint " + endpoint.guid +
           " (it does when it next builds the endpoint's graph)";
}
