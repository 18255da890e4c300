// The effect bound to a capture endpoint where the audio engine looks for a local effect: the
// values install writes under the endpoint's key, with the backup of what they replace, and remove
// putting back what the backup holds. Plain registry code, the same on both builds.
//
// The slots: the pre-mix effect {D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1 for the engines before
// Windows 8.1, and the stream effect ,5 with its processing modes {D3993A3F-...},5 = the default
// mode for 8.1 and later. Where the endpoint has the composite stream effect ,13 (1803 and
// later), the engine reads that list instead of ,5: our class joins the end of the list, which
// chains it after the effects already there and displaces none of them, and ,5 is left alone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/apo-endpoint/backup.h"

struct InstallOptions {
    // Displace another effect's class in a slot (remove gives it back).
    bool replace = false;
    // Turn the endpoint's enhancements switch off when it disables every effect.
    bool enableEffects = false;
};

// What an install would do, found before anything is written: each value it decides by read
// once, and nothing written.
struct InstallPlan {
    EndpointKeyName endpoint;
    // The endpoint's backup as found: of the install in place, or of a run that was cut short.
    std::optional<Backup> backupFound;
    // Each value the install changes: as found, and as it writes it.
    std::vector<ValueChange> values;
    // What the install keeps before it writes: the values' originals, the subkeys it makes.
    Backup backup;
    // For the person: what the endpoint is found with (the enhancements switch, say).
    std::vector<std::string> notes;
    // When the install registers the class: the keys that registering creates. The caller fills
    // it in (PlanEffectClassRegistration on Windows).
    std::optional<std::vector<WideString>> classKeysCreated;

    // A run was cut short: instead of installing, what its backup holds is put back.
    bool CutShort() const { return backupFound && backupFound->state != kInstalled; }
};

// The class's registration as install and remove drive it: on Windows the module's
// (tools/module/class_registration.h).
struct ClassRegistration {
    std::function<void()> registerClass;
    // Undoes the registration and deletes each of `created` that is left.
    std::function<void(const std::vector<WideString>& created)> unregisterClass;
};

// ToolError "is a render endpoint" for one of those: the effect publishes on capture endpoints.
void RequireCapture(const EndpointKeyName& endpoint);

// ToolError, with nothing changed, when the endpoint has no key, another class holds a slot
// (without --replace) or a backup is damaged. No values when it is installed already.
InstallPlan PlanInstall(const EndpointKeyName& endpoint, const InstallOptions& options);
// The plan written: the backup, then the record of the class's keys and the registration (when
// the plan registers), then the values, read back, then the backup marked installed; ToolError
// with the registry as it was when one fails. A plan of a run cut short puts back what that run
// wrote, and ToolError says so. A kill at any moment leaves what the next install or remove
// puts back.
void ApplyInstall(const InstallPlan& plan, const ClassRegistration& registration);

// What a remove did, for the person.
struct Removal {
    // False when the endpoint has no backup: apo-endpoint has not bound the effect to it.
    bool bound = false;
    // The values install added that were there and are deleted (the effect's record among them),
    // and those it replaced that had changed and are put back.
    size_t deleted = 0;
    size_t putBack = 0;
    bool unregistered = false;
};

// Puts back what the backup holds, then (once no endpoint names the class) undoes the
// registration that the record names, then deletes the backup. Without a backup, nothing to do.
// ToolError with nothing changed when the backup is damaged, a write fails, or there is no
// backup but our class is in the endpoint's FxProperties. A run that was cut short is finished.
Removal Remove(const EndpointKeyName& endpoint, const ClassRegistration& registration);

// For the listing: a line per effect bound to the endpoint ("SLOT  CLASS", ours marked), then
// whether the enhancements switch disables them, and the backup's state when there is one.
std::vector<std::string> BindingLines(const EndpointKeyName& endpoint);

// One thing the audio engine needs to load the effect, whether it holds, and what makes it hold.
struct Condition {
    std::string what;
    bool holds;
    std::string fix;
};
// For check: our class in each slot that install writes (the composite list in place of the
// stream slot where the endpoint has one), and the enhancements switch on.
std::vector<Condition> BindingConditions(const EndpointKeyName& endpoint);

// Whether the FxProperties of any endpoint, render or capture, names our class.
bool AnyEndpointHoldsOurClass();
