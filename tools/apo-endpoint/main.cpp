// apo-endpoint: binds the effect to a capture endpoint so that the audio engine loads it, keeping
// a backup of what it changes, and puts that back.
#include <cstdio>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/types.h"
#include "tools/apo-endpoint/audio_service.h"
#include "tools/apo-endpoint/binding.h"
#include "tools/apo-endpoint/engine_check.h"
#include "tools/apo-endpoint/key_ownership.h"
#include "tools/common/com_apartment.h"
#include "tools/common/command_line.h"
#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/endpoint/endpoint.h"
#include "tools/endpoint/endpoint_lookup.h"
#include "tools/module/class_registration.h"
#include "tools/module/effect_class_registration.h"
#include "tools/module/module_image.h"

namespace {

// CLI11 writes into these fields by reference, so the object has to outlive the parsing. install
// and remove share it, which works because a run takes only one subcommand.
struct Request {
    std::string endpoint;
    InstallOptions install;
    bool takeOwnership = false;
    bool restartAudio = false;
};

int List() {
    ComApartment apartment;
    // Every endpoint, active or not: one that is disabled or unplugged can be bound all the same.
    for (const EndpointEntry& entry : EnumerateEndpoints(DeviceEnumerator().get())) {
        WriteLine(stdout, EndpointLine(entry));
        if (std::optional<EndpointKeyName> key = EndpointKeyOf(entry.id))
            for (const std::string& line : BindingLines(*key)) WriteLine(stdout, "    " + line);
    }
    return kExitSuccess;
}

EndpointKeyName KeyOf(IMMDevice* device) {
    std::string id = DeviceIdText(device);
    std::optional<EndpointKeyName> key = EndpointKeyOf(id);
    if (!key) throw ToolError("endpoint " + id + " has a device ID of a form whose registry key is not known");
    return *key;
}

EndpointKeyName KeyOf(const std::string& endpoint) {
    return KeyOf(FindEndpoint(DeviceEnumerator().get(), endpoint, eCapture).get());
}

// The 32-bit tool writes the endpoints' keys where the 64-bit engine reads them, but registers the
// 32-bit module, which that engine cannot load.
bool RunsOn64BitWindows() {
    BOOL wow64 = FALSE;
    // If the query itself fails, the answer is false and the warning is left out; it does not stop
    // an install.
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// The engine is a native process: 64-bit on 64-bit Windows, whatever this tool's width.
WORD EngineMachine() { return sizeof(void*) == 8 || RunsOn64BitWindows() ? kMachineX64 : kMachineX86; }

int Check(const std::string& endpoint) {
    ComApartment apartment;
    ComRef<IMMDevice> device = FindEndpoint(DeviceEnumerator().get(), endpoint, eCapture);
    DWORD state = 0;
    bool active = SUCCEEDED(device->GetState(&state)) && state == DEVICE_STATE_ACTIVE;
    EndpointKeyName key = KeyOf(device.get());
    EngineCheck check = CheckEngineLoad(key, {active, StateText(device.get()), EngineMachine()});
    for (const Condition& condition : check.conditions)
        WriteLine(stdout, (condition.holds ? "yes  " : "no   ") + condition.what);
    if (!check.signature.empty()) WriteLine(stdout, "note " + check.signature);
    WriteLine(stdout, Verdict(key, check));
    return check.CanLoad() ? kExitSuccess : kExitFailure;
}

// One apo-endpoint at a time on the machine: two would each read the keys that the other is
// writing. The lock is held until the process ends, killed or not.
void LockTheMachine() {
    HANDLE lock = CreateMutexW(nullptr, FALSE, L"Global\\VEDUDUZO apo-endpoint");
    DWORD error = GetLastError();
    // Made by an elevated run, the lock refuses a plain one its handle.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED)
        throw ToolError("another apo-endpoint is running on this machine: let it end, then run this one again");
    if (!lock)
        throw ToolError("cannot make the lock that keeps to one apo-endpoint at a time: " + Win32ErrorText(error));
}

// The module beside the tool registered, and unregistered where it still loads; a note when its
// own unregistration could not run, the class's keys deleted all the same.
ClassRegistration ModuleRegistration() {
    return {RegisterEffectClass, [](const std::vector<WideString>& created) {
                std::string note = UnregisterEffectClass(created);
                if (!note.empty())
                    WriteLine(stdout, "the module's own unregistration could not run (" + note +
                                          "): the keys its registration created are deleted instead");
            }};
}

void Install(const Request& request) {
    EndpointKeyName key = KeyOf(request.endpoint);
    std::optional<KeyOwnership> ownership;
    if (request.takeOwnership) ownership.emplace(EndpointKeyPath(key));
    InstallPlan plan = PlanInstall(key, request.install);
    for (const std::string& note : plan.notes) WriteLine(stdout, note);
    // A plan that puts back a run cut short installs nothing, so registers nothing.
    if (!plan.CutShort()) plan.classKeysCreated = PlanEffectClassRegistration();
    ApplyInstall(plan, ModuleRegistration());
    if (plan.classKeysCreated) WriteLine(stdout, "registered the effect class from the module beside apo-endpoint");
    WriteLine(stdout, plan.values.empty() ? "the effect is installed on endpoint " + key.guid + " already"
                                          : "the effect is installed on endpoint " + key.guid);
}

std::string Values(size_t count) { return std::to_string(count) + (count == 1 ? " value" : " values"); }

// What remove did, in words: the values it deleted and those it put back.
std::string RemovalLine(const EndpointKeyName& key, const Removal& removal) {
    if (!removal.bound)
        return "the effect is not installed on endpoint " + key.guid +
               " (apo-endpoint keeps no backup of it): nothing to remove";
    std::string done;
    if (removal.deleted) done = "deleted the " + Values(removal.deleted) + " that install added";
    if (removal.putBack)
        done += (done.empty() ? "" : ", and ") + std::string("put back the ") + Values(removal.putBack) +
                " that it replaced";
    if (done.empty()) done = "its values were as install found them already";
    return "the effect is removed from endpoint " + key.guid + ": " + done;
}

// The 32-bit tool undoes a registration in its own view, the 32-bit one, where its own install
// made it before it refused to install on 64-bit Windows; one of the 64-bit tool's, in the other
// view, it would leave behind.
void RequireOwnView(const EndpointKeyName& key) {
    if (!RunsOn64BitWindows() || !ReadBackup(key) || RegisteredEffectServer() || !EngineClassServer()) return;
    throw ToolError("the effect on endpoint " + key.guid +
                    " was installed by the 64-bit apo-endpoint, whose registration this 32-bit one cannot undo: "
                    "nothing changed; remove with the apo-endpoint.exe of the win64 package (VEDUDUZO-...-win64)");
}

void Remove(const Request& request) {
    EndpointKeyName key = KeyOf(request.endpoint);
    RequireOwnView(key);
    Removal removal;
    {
        std::optional<KeyOwnership> ownership;
        if (request.takeOwnership) ownership.emplace(EndpointKeyPath(key));
        removal = Remove(key, ModuleRegistration());
    }
    WriteLine(stdout, RemovalLine(key, removal));
    if (removal.unregistered) WriteLine(stdout, "no endpoint names the effect class any more: it is unregistered");
}

int EndpointMain(int argc, char** argv) {
    CLI::App app{
        "Binds the effect to a capture endpoint, where the audio engine loads it, keeping a backup of what it "
        "changes; remove puts that back. Run elevated: the endpoints' keys belong to the system."};
    app.require_subcommand(0, 1);
    Request request;
    app.add_subcommand("list", "Every endpoint: flow, state, name, the effects bound (ours marked), its enhancements");
    CLI::App* install = app.add_subcommand("install",
                                           "Registers the module beside the tool if its class is not, "
                                           "and binds the effect to the endpoint");
    CLI::App* check = app.add_subcommand("check",
                                         "Whether each thing the audio engine needs to load the effect on the "
                                         "endpoint holds, and the first to fix; exit 1 when one does not");
    check->add_option("ENDPOINT", request.endpoint,
                      std::string(kEndpointForms) + "; " + DefaultEndpointText() + " when omitted");
    CLI::App* remove = app.add_subcommand("remove",
                                          "Puts back what install changed on the endpoint, and unregisters "
                                          "the module once no endpoint names it");
    install->add_flag("--replace", request.install.replace, "Displace another effect's class (remove gives it back)");
    install->add_flag("--enable-effects", request.install.enableEffects,
                      "Turn the endpoint's enhancements on where they disable every effect");
    for (CLI::App* command : {install, remove}) {
        command->add_option("ENDPOINT", request.endpoint,
                            std::string(kEndpointForms) + "; " + DefaultEndpointText() + " when omitted");
        command->add_flag("--take-ownership", request.takeOwnership,
                          "Where the endpoint's key grants administrators read access only: take it over for the "
                          "change, then give back its owner and access list");
        command->add_flag("--restart-audio", request.restartAudio,
                          "Restart the audio service afterwards, so that the change takes effect");
    }
    if (!ParseCommandLine(app, argc, argv)) return kExitSuccess;
    if (app.got_subcommand("list")) return List();
    if (!install->parsed() && !remove->parsed() && !check->parsed())
        throw ToolError(
            "say what to do: list (every endpoint and the effects bound to it), install (binds the effect to an "
            "endpoint), check (whether the engine can load it there) or remove (puts back what install "
            "changed); apo-endpoint SUBCOMMAND --help says more",
            kExitUsage);
    request.endpoint = ParseEndpoint(request.endpoint);
    if (check->parsed()) return Check(request.endpoint);
    // The 32-bit tool could write the endpoints' keys where the 64-bit engine reads them, but it
    // registers the 32-bit module, which that engine cannot load.
    if (install->parsed() && RunsOn64BitWindows())
        throw ToolError(
            "this is the 32-bit apo-endpoint on 64-bit Windows, whose audio engine loads 64-bit modules only: "
            "nothing is installed; install with the apo-endpoint.exe of the win64 package "
            "(VEDUDUZO-...-win64)");
    LockTheMachine();
    {
        ComApartment apartment;
        if (install->parsed())
            Install(request);
        else
            Remove(request);
    }
    if (request.restartAudio) WriteLine(stdout, RestartAudioService());
    return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) { return ToolMain("apo-endpoint", argc, argv, EndpointMain); }
