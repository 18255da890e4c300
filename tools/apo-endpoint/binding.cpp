#include "tools/apo-endpoint/binding.h"

#include <algorithm>

#include "tools/apo-endpoint/effect_slots.h"
#include "tools/common/tool_error.h"

namespace {

bool EffectsDisabled(const WideString& key) {
    return Disables(CurrentValue(key, {kPropertiesSubkey, kEnhancementsOff, std::nullopt}));
}

// What an install decides by, each read once: the endpoint's effect slots and its enhancements
// switch, and which of its subkeys exist.
struct Found {
    std::optional<RegistryValue> preMix, stream, modes, composite, enhancementsOff, record;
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
        found.record = properties->Read(RecordValueName());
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
Removal PutBack(const EndpointKeyName& endpoint, const Backup& backup, const ClassRegistration& registration) {
    if (backup.state != kRemoving) SetBackupState(endpoint, kRemoving);
    WideString key = EndpointKeyPath(endpoint);
    Removal removal{true, 0, 0, false};
    std::vector<ValueChange> changes;
    for (const EndpointValue& original : backup.originals) {
        changes.push_back({original.subkey, original.name, CurrentValue(key, original), original.value});
        if (changes.back().found == original.value) continue;
        ++(original.value ? removal.putBack : removal.deleted);
    }
    ApplyValues(key, changes);
    for (const WideString& subkey : backup.createdSubkeys) DeleteEmptyKeys(kMachineKeys, SubkeyPath(key, subkey), key);
    removal.unregistered = ReleaseClass(registration);
    DeleteBackup(endpoint);
    return removal;
}

bool HoldsOurClass(const WideString& endpointKey) {
    std::optional<RegistryKey> fx = RegistryKey::Open(kMachineKeys, SubkeyPath(endpointKey, kFxSubkey));
    if (!fx) return false;
    for (const WideString& name : fx->ValueNames())
        if (std::optional<RegistryValue> value = fx->Read(name); value && HoldsOurs(*value)) return true;
    return false;
}

}  // namespace

void RequireCapture(const EndpointKeyName& endpoint) {
    if (endpoint.flow != "Capture")
        throw ToolError("endpoint " + endpoint.guid +
                        " is a render endpoint: the effect publishes its spectrum on a capture endpoint, so it "
                        "installs on those only");
}

InstallPlan PlanInstall(const EndpointKeyName& endpoint, const InstallOptions& options) {
    RequireCapture(endpoint);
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
    // The record the effect publishes once the engine runs it: remove deletes it, or puts back
    // the one found (of a host run before the install).
    plan.backup.originals.push_back({kPropertiesSubkey, RecordValueName(), found.record});
    bool noProperties = std::find(found.subkeys.begin(), found.subkeys.end(), kPropertiesSubkey) == found.subkeys.end();
    if (noProperties && std::find(created.begin(), created.end(), kPropertiesSubkey) == created.end())
        created.push_back(kPropertiesSubkey);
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

Removal Remove(const EndpointKeyName& endpoint, const ClassRegistration& registration) {
    std::optional<Backup> backup = ReadBackup(endpoint);
    if (!backup) {
        if (HoldsOurClass(EndpointKeyPath(endpoint)))
            throw ToolError("endpoint " + endpoint.guid +
                            " names the effect class in its FxProperties, but has no backup " +
                            KeyText(kMachineKeys, BackupKeyPath(endpoint)) +
                            " to put back what was there: nothing changed; take the class out of the slots by hand");
        // A remove cut short after the backup went may have left the tool's keys above it.
        DeleteBackup(endpoint);
        return {};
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

std::vector<Condition> BindingConditions(const EndpointKeyName& endpoint) {
    Found found = ReadEndpoint(EndpointKeyPath(endpoint));
    auto holdsOurs = [](const std::optional<RegistryValue>& value) { return value && HoldsOurs(*value); };
    // A driver's update rewrites the endpoint's FxProperties with its own classes.
    const std::string install = "run apo-endpoint install (with --replace where another effect's class holds it)";
    std::vector<Condition> conditions{{"the pre-mix effect slot " + NarrowText(Slot(kEffects, kPreMix)) +
                                           " holds our class (engines before Windows 8.1)",
                                       holdsOurs(found.preMix), install}};
    if (found.composite)
        conditions.push_back({"the composite stream effect list " + NarrowText(Slot(kEffects, kCompositeStream)) +
                                  " holds our class (the engine reads it in place of the stream slot)",
                              holdsOurs(found.composite), install});
    else
        conditions.push_back({"the stream effect slot " + NarrowText(Slot(kEffects, kStream)) +
                                  " holds our class (Windows 8.1 and later)",
                              holdsOurs(found.stream), install});
    conditions.push_back({"the endpoint's enhancements are on (" + NarrowText(kEnhancementsOff) + " is not 1)",
                          !Disables(found.enhancementsOff),
                          "run apo-endpoint install --enable-effects, or turn on the device's audio enhancements"});
    return conditions;
}

bool AnyEndpointHoldsOurClass() {
    for (const char* flow : {"Render", "Capture"}) {
        WideString audio = FlowKeyPath(flow);
        std::optional<RegistryKey> endpoints = RegistryKey::Open(kMachineKeys, audio);
        if (!endpoints) continue;
        for (const WideString& guid : endpoints->SubkeyNames())
            if (HoldsOurClass(SubkeyPath(audio, guid))) return true;
    }
    return false;
}
