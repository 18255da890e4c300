/*
 * Decides which registry values bind the effect to an endpoint, writes them, and puts the old ones
 * back. PlanInstall compares the wanted values with the current ones and collects the differences
 * with their originals; ApplyInstall then stores that backup, writes the values and marks the
 * backup installed. Remove works from the stored backup alone. The backup's state is what connects
 * separate runs: anything but "installed" tells the next run that the values may be half written,
 * so it must be set before values change and settled after.
 */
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
// kStream serves two slots: the stream effect's class under kEffects and the list of its modes
// under kModes.
constexpr int kPreMix = 1, kStream = 5, kCompositeStream = 13;
// The pids whose values name effect classes: pre-mix, post-mix, stream, mode, endpoint and the
// three composites.
constexpr int kEffectPids[] = {1, 2, 5, 6, 7, 13, 14, 15};

// Builds a value name from a property set and a pid, so kEffects with 1 gives
// "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1".
WideString Slot(const char* fmtid, int pid) { return WideText(std::string(fmtid) + "," + std::to_string(pid)); }

WideString OurClass() { return WideText(kEffectClassText); }

// Class IDs compare without case, as the platform compares names.
bool SameClass(const WideString& a, const WideString& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The classes a value names: its text, or each of its list.
std::vector<WideString> Classes(const RegistryValue& value) {
    // A value that is neither text nor a list names no class, so callers get an empty vector
    // rather than an error.
    if (std::optional<WideString> text = ValueText(value)) return {*text};
    return ValueTextList(value).value_or(std::vector<WideString>{});
}

bool HoldsOurs(const RegistryValue& value) {
    std::vector<WideString> classes = Classes(value);
    return std::any_of(classes.begin(), classes.end(), [](const WideString& c) { return SameClass(c, OurClass()); });
}

// The number's bytes are copied in memory order, so the result can be written as it is or compared
// whole with a value read from the registry.
RegistryValue DwordValue(DWORD number) {
    RegistryValue value{REG_DWORD, std::vector<BYTE>(sizeof(number))};
    std::memcpy(value.bytes.data(), &number, sizeof(number));
    return value;
}

// A missing value counts as enhancements on; only a value equal to the DWORD 1 counts as off.
bool EffectsDisabled(const WideString& key) {
    std::optional<RegistryValue> value = CurrentValue(key, {kPropertiesSubkey, kEnhancementsOff, std::nullopt});
    return value && *value == DwordValue(1);
}

// Our class in a single-class slot; another class there only with --replace.
EndpointValue ClassSlot(const WideString& key, int pid, const char* what, const InstallOptions& options) {
    EndpointValue slot{kFxSubkey, Slot(kEffects, pid), TextValue(OurClass())};
    std::optional<RegistryValue> current = CurrentValue(key, slot);
    // With replace set, whatever is there is accepted without a look at it; PlanInstall keeps the
    // displaced value in the backup.
    if (!current || options.replace) return slot;
    std::optional<WideString> text = ValueText(*current);
    // Empty text and our own class, in whatever case, leave the slot free to write. Text naming
    // another class, or a value that is not text, goes on to the error.
    if (text && (text->empty() || SameClass(*text, OurClass()))) return slot;
    throw ToolError(std::string("the ") + what + " effect slot " + NarrowText(slot.name) + " of the endpoint holds " +
                    (text ? "the class " + NarrowText(*text) : std::string("a value that is not a class")) +
                    ": --replace displaces it, and remove gives it back");
}

// Lists the values a finished install has, whether or not they are there already; PlanInstall
// drops those that match. The composite list and the stream slot exclude each other, while the
// pre-mix slot is wanted in both cases.
std::vector<EndpointValue> WantedValues(const WideString& key, const InstallOptions& options,
                                        std::vector<std::string>& notes) {
    std::vector<EndpointValue> wanted{ClassSlot(key, kPreMix, "pre-mix", options)};
    // The value is left unset here because the entry first serves to look up the current one; it
    // is filled in below.
    EndpointValue composite{kFxSubkey, Slot(kEffects, kCompositeStream), std::nullopt};
    if (std::optional<RegistryValue> current = CurrentValue(key, composite)) {
        std::optional<std::vector<WideString>> classes = ValueTextList(*current);
        if (!classes && !options.replace)
            throw ToolError("the composite stream effect slot " + NarrowText(composite.name) +
                            " of the endpoint holds a value that is not a list: --replace displaces it, and remove "
                            "gives it back");
        std::vector<WideString> list = classes.value_or(std::vector<WideString>{});
        // A list {A, B} becomes {A, B, ours}, and one that has our class stays as it is, so it
        // causes no write. The second test covers a plain text value being replaced: HoldsOurs can
        // be true for it although the new list is still empty, and without the test an empty list
        // would be written.
        if (!HoldsOurs(*current) || !classes) list.push_back(OurClass());
        composite.value = TextListValue(list);
        wanted.push_back(composite);
    } else {
        wanted.push_back(ClassSlot(key, kStream, "stream", options));
        // Written without asking for replace, whatever modes are there; a differing value goes
        // into the backup like the others.
        wanted.push_back({kFxSubkey, Slot(kModes, kStream), TextListValue({kDefaultMode})});
    }
    if (EffectsDisabled(key)) {
        if (options.enableEffects) {
            wanted.push_back({kPropertiesSubkey, kEnhancementsOff, DwordValue(0)});
            notes.push_back("the endpoint's enhancements were off, which disables every effect: turned on");
        } else {
            notes.push_back("the endpoint's enhancements are off (" + NarrowText(kEnhancementsOff) +
                            " = 1), which disables every effect: --enable-effects turns them on");
        }
    }
    return wanted;
}

// What the backup holds, put back, and the backup deleted.
void PutBack(const EndpointKeyName& endpoint, const Backup& backup) {
    // The order matters: the values go first, because a subkey that install made can only be
    // deleted once it is empty, and the backup goes last, so that a failure before that leaves it
    // for another run.
    WideString key = EndpointKeyPath(endpoint);
    ApplyValues(key, backup.originals);
    for (const WideString& subkey : backup.createdSubkeys) DeleteEmptyKeys(SubkeyPath(key, subkey), key);
    DeleteBackup(endpoint);
}

}  // namespace

InstallPlan PlanInstall(const EndpointKeyName& endpoint, const InstallOptions& options) {
    if (endpoint.flow != "Capture")
        throw ToolError("endpoint " + endpoint.guid +
                        " is a render endpoint: the effect publishes its spectrum on a capture endpoint, so it "
                        "installs on those only");
    WideString key = EndpointKeyPath(endpoint);
    if (!RegistryKey::Open(key)) throw ToolError("endpoint " + endpoint.guid + " has no key " + KeyText(key));
    // A plan is normally read-only, but a backup in state "installing" or "removing" makes this
    // call write: it restores the originals and then still throws, so the caller never goes on
    // with a plan made from half-written values.
    std::optional<Backup> backup = ReadBackup(endpoint);
    if (backup && backup->state != kInstalled) {
        PutBack(endpoint, *backup);
        throw ToolError("an install or remove on endpoint " + endpoint.guid +
                        " was cut short: what it wrote is put back as the backup held it; run install again");
    }
    InstallPlan plan{endpoint, {}, {kInstalling, {}, {}}, {}};
    // Installed already, a slot that differs was changed since by another hand: said as that,
    // not as a class to displace.
    InstallOptions planned = options;
    // With a backup present, replace is forced so that ClassSlot does not throw about a foreign
    // class; the difference then shows up in plan.values and gets the "has changed since" error
    // below.
    planned.replace = options.replace || backup.has_value();
    // Both sides are optional, so an absent value differs from a wanted one and is planned. Values
    // that already match are neither written nor backed up.
    for (EndpointValue& slot : WantedValues(key, planned, plan.notes))
        if (CurrentValue(key, slot) != slot.value) plan.values.push_back(slot);
    if (backup) {
        if (!plan.values.empty())
            throw ToolError("the effect is installed on endpoint " + endpoint.guid + ", but " +
                            NarrowText(plan.values.front().name) + " has changed since: run remove, then install");
        return plan;
    }
    for (const EndpointValue& slot : plan.values) {
        // The current value is taken before anything is written; an empty optional records that
        // there was none, which makes putting back a deletion.
        plan.backup.originals.push_back({slot.subkey, slot.name, CurrentValue(key, slot)});
        std::vector<WideString>& created = plan.backup.createdSubkeys;
        // Each missing subkey is recorded once: on an endpoint without FxProperties, the pre-mix,
        // stream and modes values all lie in it, yet createdSubkeys gets one entry.
        if (!RegistryKey::Open(SubkeyPath(key, slot.subkey)) &&
            std::find(created.begin(), created.end(), slot.subkey) == created.end())
            created.push_back(slot.subkey);
    }
    return plan;
}

void ApplyInstall(const InstallPlan& plan) {
    // An empty plan writes no backup either, so an existing backup with the true originals is not
    // overwritten.
    if (plan.values.empty()) return;
    // The backup must be stored before the first value changes: a run killed in between then
    // leaves the state "installing" and the originals to restore.
    WriteBackup(plan.endpoint, plan.backup);
    try {
        ApplyValues(EndpointKeyPath(plan.endpoint), plan.values);
    } catch (const ToolError&) {
        DeleteBackup(plan.endpoint);  // the values are back as they were
        throw;
    }
    try {
        // This write completes the install. If it fails, the values are undone, since a backup
        // left at "installing" would make the next run take them for a run cut short.
        SetBackupState(plan.endpoint, kInstalled);
    } catch (const ToolError& failure) {
        try {
            PutBack(plan.endpoint, plan.backup);
        } catch (const ToolError& undo) {
            // Both messages are kept, because the endpoint may now be partly changed and the first
            // failure alone would not tell that.
            throw ToolError(std::string(failure.what()) + "; putting back failed too (" + undo.what() +
                            "): run remove to finish");
        }
        throw;
    }
}

void Remove(const EndpointKeyName& endpoint) {
    std::optional<Backup> backup = ReadBackup(endpoint);
    if (!backup)
        throw ToolError("endpoint " + endpoint.guid + " has no backup of apo-endpoint (" +
                        KeyText(BackupKeyPath(endpoint)) + "): nothing to put back, nothing changed");
    // A backup found at "installing" or "removing" already marks unfinished work, so its state is
    // left alone, both here and after a failure.
    bool installed = backup->state == kInstalled;
    if (installed) SetBackupState(endpoint, kRemoving);
    try {
        PutBack(endpoint, *backup);
    } catch (const ToolError&) {
        // The values are as they were; so is the backup's state, unless that write fails too.
        if (installed) SetBackupState(endpoint, kInstalled);
        throw;
    }
}

std::vector<std::string> BindingLines(const EndpointKeyName& endpoint) {
    WideString key = EndpointKeyPath(endpoint);
    std::vector<std::string> lines;
    if (std::optional<RegistryKey> fx = RegistryKey::Open(SubkeyPath(key, kFxSubkey))) {
        for (int pid : kEffectPids) {
            std::optional<RegistryValue> value = fx->Read(Slot(kEffects, pid));
            if (!value) continue;
            for (const WideString& effect : Classes(*value))
                lines.push_back(NarrowText(Slot(kEffects, pid)) + "  " + NarrowText(effect) +
                                (SameClass(effect, OurClass()) ? "  (ours)" : ""));
        }
    }
    // Tested before the enhancements line is added, as the vector is never empty after that.
    if (lines.empty()) lines.push_back("no effect bound");
    lines.push_back(EffectsDisabled(key) ? "enhancements off: every effect disabled" : "enhancements on");
    try {
        if (std::optional<Backup> backup = ReadBackup(endpoint))
            lines.push_back("apo-endpoint backup: " + NarrowText(backup->state));
    } catch (const ToolError&) {
        // A damaged backup becomes a line of its own, so that one bad endpoint does not end the
        // listing of the others.
        lines.push_back("apo-endpoint backup: damaged");
    }
    return lines;
}

bool AnyEndpointHoldsOurClass() {
    for (const char* flow : {"Render", "Capture"}) {
        WideString audio = FlowKeyPath(flow);
        std::optional<RegistryKey> endpoints = RegistryKey::Open(audio);
        if (!endpoints) continue;
        for (const WideString& guid : endpoints->SubkeyNames()) {
            std::optional<RegistryKey> fx = RegistryKey::Open(SubkeyPath(SubkeyPath(audio, guid), kFxSubkey));
            if (!fx) continue;
            // Looks at every value name rather than only kEffectPids, so our class under another
            // name also keeps the module registered.
            for (const WideString& name : fx->ValueNames())
                if (std::optional<RegistryValue> value = fx->Read(name); value && HoldsOurs(*value)) return true;
        }
    }
    return false;
}
