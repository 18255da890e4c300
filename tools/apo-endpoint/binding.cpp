#include "tools/apo-endpoint/binding.h"

#include <algorithm>
#include <cstring>

#include "platform/module.h"
#include "platform/module_ids.h"
#include "tools/common/tool_error.h"

namespace {

// The platform's property sets of effects and of the modes they serve, and its default mode.
constexpr char kEffects[] = "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D}";
constexpr char kModes[] = "{D3993A3F-99C2-4402-B5EC-A92A0367664B}";
constexpr WCHAR kDefaultMode[] = WSTR("{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}");
// REG_DWORD in the endpoint's Properties: 1 disables every effect on it.
constexpr WCHAR kEnhancementsOff[] = WSTR("{1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E},5");
constexpr int kPreMix = 1, kStream = 5, kCompositeStream = 13;
// The pids whose values name effect classes: pre-mix, post-mix, stream, mode, endpoint and the
// three composites.
constexpr int kEffectPids[] = {1, 2, 5, 6, 7, 13, 14, 15};

WideString Slot(const char* fmtid, int pid) { return WideText(std::string(fmtid) + "," + std::to_string(pid)); }

WideString OurClass() { return WideText(kEffectClassText); }

// Class IDs compare without case, as the platform compares names.
bool SameClass(const WideString& a, const WideString& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The classes a value names: its text, or each of its list.
std::vector<WideString> Classes(const RegistryValue& value) {
    if (std::optional<WideString> text = ValueText(value)) return {*text};
    return ValueTextList(value).value_or(std::vector<WideString>{});
}

bool HoldsOurs(const RegistryValue& value) {
    std::vector<WideString> classes = Classes(value);
    return std::any_of(classes.begin(), classes.end(), [](const WideString& c) { return SameClass(c, OurClass()); });
}

RegistryValue DwordValue(DWORD number) {
    RegistryValue value{REG_DWORD, std::vector<BYTE>(sizeof(number))};
    std::memcpy(value.bytes.data(), &number, sizeof(number));
    return value;
}

bool Disables(const std::optional<RegistryValue>& enhancementsOff) {
    return enhancementsOff && *enhancementsOff == DwordValue(1);
}

bool EffectsDisabled(const WideString& key) {
    return Disables(CurrentValue(key, {kPropertiesSubkey, kEnhancementsOff, std::nullopt}));
}

// What an install decides by, each read once: the endpoint's effect slots and its enhancements
// switch, and which of its subkeys exist.
struct Found {
    std::optional<RegistryValue> preMix, stream, modes, composite, enhancementsOff;
    std::vector<WideString> subkeys;
};

Found ReadEndpoint(const WideString& key) {
    Found found;
    if (std::optional<RegistryKey> fx = RegistryKey::Open(kMachineKeys, SubkeyPath(key, kFxSubkey))) {
        found.subkeys.push_back(kFxSubkey);
        found.preMix = fx->Read(Slot(kEffects, kPreMix));
        found.stream = fx->Read(Slot(kEffects, kStream));
        found.modes = fx->Read(Slot(kModes, kStream));
        found.composite = fx->Read(Slot(kEffects, kCompositeStream));
    }
    if (std::optional<RegistryKey> properties = RegistryKey::Open(kMachineKeys, SubkeyPath(key, kPropertiesSubkey))) {
        found.subkeys.push_back(kPropertiesSubkey);
        found.enhancementsOff = properties->Read(kEnhancementsOff);
    }
    return found;
}

// Our class in a single-class slot that holds `found`; another class there only with --replace.
ValueChange ClassSlot(int pid, const std::optional<RegistryValue>& found, const char* what, bool replace) {
    ValueChange slot{kFxSubkey, Slot(kEffects, pid), found, TextValue(OurClass())};
    if (!found || replace) return slot;
    std::optional<WideString> text = ValueText(*found);
    if (text && (text->empty() || SameClass(*text, OurClass()))) return slot;
    throw ToolError(std::string("the ") + what + " effect slot " + NarrowText(slot.name) + " of the endpoint holds " +
                    (text ? "the class " + NarrowText(*text) : std::string("a value that is not a class")) +
                    ": --replace displaces it, and remove gives it back");
}

std::vector<ValueChange> WantedValues(const Found& found, const InstallOptions& options,
                                      std::vector<std::string>& notes) {
    std::vector<ValueChange> wanted{ClassSlot(kPreMix, found.preMix, "pre-mix", options.replace)};
    if (found.composite) {
        std::optional<std::vector<WideString>> classes = ValueTextList(*found.composite);
        if (!classes && !options.replace)
            throw ToolError("the composite stream effect slot " + NarrowText(Slot(kEffects, kCompositeStream)) +
                            " of the endpoint holds a value that is not a list: --replace displaces it, and remove "
                            "gives it back");
        std::vector<WideString> list = classes.value_or(std::vector<WideString>{});
        if (!HoldsOurs(*found.composite) || !classes) list.push_back(OurClass());
        wanted.push_back({kFxSubkey, Slot(kEffects, kCompositeStream), found.composite, TextListValue(list)});
    } else {
        wanted.push_back(ClassSlot(kStream, found.stream, "stream", options.replace));
        wanted.push_back({kFxSubkey, Slot(kModes, kStream), found.modes, TextListValue({kDefaultMode})});
    }
    if (Disables(found.enhancementsOff)) {
        if (options.enableEffects) {
            wanted.push_back({kPropertiesSubkey, kEnhancementsOff, found.enhancementsOff, DwordValue(0)});
            notes.push_back("the endpoint's enhancements were off, which disables every effect: turned on");
        } else {
            notes.push_back("the endpoint's enhancements are off (" + NarrowText(kEnhancementsOff) +
                            " = 1), which disables every effect: --enable-effects turns them on");
        }
    }
    return wanted;
}

// What the backup holds put back, each value as it is now read once, and the backup deleted. The
// backup says "removing" first, so that a run cut short while deleting it is not taken for one
// cut short while writing it.
// The registration that the record names undone once no endpoint names the class; true when it
// was.
bool ReleaseClass(const ClassRegistration& registration) {
    if (AnyEndpointHoldsOurClass()) return false;
    std::optional<std::vector<WideString>> created = ReadRegistrationRecord();
    if (!created) return false;
    registration.unregisterClass(*created);
    DeleteRegistrationRecord();
    return true;
}

// What the backup holds put back, each value as it is now read once, the class released, and
// the backup deleted last. The backup says "removing" first, so that a run cut short while
// deleting it is not taken for one cut short while writing it.
bool PutBack(const EndpointKeyName& endpoint, const Backup& backup, const ClassRegistration& registration) {
    if (backup.state != kRemoving) SetBackupState(endpoint, kRemoving);
    WideString key = EndpointKeyPath(endpoint);
    std::vector<ValueChange> changes;
    for (const EndpointValue& original : backup.originals)
        changes.push_back({original.subkey, original.name, CurrentValue(key, original), original.value});
    ApplyValues(key, changes);
    for (const WideString& subkey : backup.createdSubkeys) DeleteEmptyKeys(kMachineKeys, SubkeyPath(key, subkey), key);
    bool released = ReleaseClass(registration);
    DeleteBackup(endpoint);
    return released;
}

}  // namespace

InstallPlan PlanInstall(const EndpointKeyName& endpoint, const InstallOptions& options) {
    if (endpoint.flow != "Capture")
        throw ToolError("endpoint " + endpoint.guid +
                        " is a render endpoint: the effect publishes its spectrum on a capture endpoint, so it "
                        "installs on those only");
    WideString key = EndpointKeyPath(endpoint);
    if (!RegistryKey::Open(kMachineKeys, key))
        throw ToolError("endpoint " + endpoint.guid + " has no key " + KeyText(kMachineKeys, key));
    InstallPlan plan{endpoint, ReadBackup(endpoint), {}, {kInstalling, {}, {}}, {}, std::nullopt};
    const std::optional<Backup>& backup = plan.backupFound;
    if (plan.CutShort()) return plan;
    Found found = ReadEndpoint(key);
    // Installed already, a slot that differs was changed since by another hand: said as that,
    // not as a class to displace.
    InstallOptions planned = options;
    planned.replace = options.replace || backup.has_value();
    for (ValueChange& change : WantedValues(found, planned, plan.notes))
        if (change.found != change.wanted) plan.values.push_back(change);
    if (backup) {
        if (!plan.values.empty())
            throw ToolError("the effect is installed on endpoint " + endpoint.guid + ", but " +
                            NarrowText(plan.values.front().name) + " has changed since: run remove, then install");
        return plan;
    }
    std::vector<WideString>& created = plan.backup.createdSubkeys;
    for (const ValueChange& change : plan.values) {
        plan.backup.originals.push_back({change.subkey, change.name, change.found});
        bool missing = std::find(found.subkeys.begin(), found.subkeys.end(), change.subkey) == found.subkeys.end();
        if (missing && std::find(created.begin(), created.end(), change.subkey) == created.end())
            created.push_back(change.subkey);
    }
    return plan;
}

void ApplyInstall(const InstallPlan& plan, const ClassRegistration& registration) {
    if (plan.CutShort()) {
        PutBack(plan.endpoint, *plan.backupFound, registration);
        throw ToolError("an install or remove on endpoint " + plan.endpoint.guid +
                        " was cut short: what it wrote is put back as the backup held it; run install again");
    }
    if (plan.values.empty() && !plan.classKeysCreated) return;
    // A class registered again for an endpoint installed already has no backup of its own to
    // write: the endpoint's remove releases it.
    bool backedUp = !plan.values.empty();
    if (backedUp) WriteBackup(plan.endpoint, plan.backup);
    try {
        if (plan.classKeysCreated) {
            WriteRegistrationRecord(*plan.classKeysCreated);
            registration.registerClass();
        }
        ApplyValues(EndpointKeyPath(plan.endpoint), plan.values);
        if (backedUp) SetBackupState(plan.endpoint, kInstalled);
    } catch (const ToolError& failure) {
        try {
            if (backedUp)
                PutBack(plan.endpoint, plan.backup, registration);
            else
                ReleaseClass(registration);
        } catch (const ToolError& undo) {
            throw ToolError(std::string(failure.what()) + "; putting back failed too (" + undo.what() +
                            "): run remove to finish");
        }
        throw;
    }
}

bool Remove(const EndpointKeyName& endpoint, const ClassRegistration& registration) {
    std::optional<Backup> backup = ReadBackup(endpoint);
    if (!backup) {
        // A remove cut short after the backup went may have left the tool's keys above it.
        DeleteBackup(endpoint);
        throw ToolError("endpoint " + endpoint.guid + " has no backup of apo-endpoint (" +
                        KeyText(kMachineKeys, BackupKeyPath(endpoint)) + "): nothing to put back, nothing changed");
    }
    bool installed = backup->state == kInstalled;
    if (installed) SetBackupState(endpoint, kRemoving);
    try {
        return PutBack(endpoint, *backup, registration);
    } catch (const ToolError&) {
        // The values are as they were; so is the backup's state, unless that write fails too.
        if (installed) SetBackupState(endpoint, kInstalled);
        throw;
    }
}

std::vector<std::string> BindingLines(const EndpointKeyName& endpoint) {
    WideString key = EndpointKeyPath(endpoint);
    std::vector<std::string> lines;
    if (std::optional<RegistryKey> fx = RegistryKey::Open(kMachineKeys, SubkeyPath(key, kFxSubkey))) {
        for (int pid : kEffectPids) {
            std::optional<RegistryValue> value = fx->Read(Slot(kEffects, pid));
            if (!value) continue;
            for (const WideString& effect : Classes(*value))
                lines.push_back(NarrowText(Slot(kEffects, pid)) + "  " + NarrowText(effect) +
                                (SameClass(effect, OurClass()) ? "  (ours)" : ""));
        }
    }
    if (lines.empty()) lines.push_back("no effect bound");
    lines.push_back(EffectsDisabled(key) ? "enhancements off: every effect disabled" : "enhancements on");
    try {
        if (std::optional<Backup> backup = ReadBackup(endpoint))
            lines.push_back("apo-endpoint backup: " + NarrowText(backup->state));
    } catch (const ToolError&) {
        lines.push_back("apo-endpoint backup: damaged");
    }
    return lines;
}

bool AnyEndpointHoldsOurClass() {
    for (const char* flow : {"Render", "Capture"}) {
        WideString audio = FlowKeyPath(flow);
        std::optional<RegistryKey> endpoints = RegistryKey::Open(kMachineKeys, audio);
        if (!endpoints) continue;
        for (const WideString& guid : endpoints->SubkeyNames()) {
            std::optional<RegistryKey> fx = RegistryKey::Open(kMachineKeys,
                                                              SubkeyPath(SubkeyPath(audio, guid), kFxSubkey));
            if (!fx) continue;
            for (const WideString& name : fx->ValueNames())
                if (std::optional<RegistryValue> value = fx->Read(name); value && HoldsOurs(*value)) return true;
        }
    }
    return false;
}
