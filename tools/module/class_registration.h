// The effect class registered for the audio engine, on Windows: the module beside the tool
// registered when the class is not, and the registration undone once no endpoint names it. A
// registration apo-host made for a run of its own is not one an endpoint can rely on: while that
// run lives, install refuses; one a run left when it was killed is registered over and its mark
// removed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/common/wide_text.h"

// When the class needs registering, the keys that registering it would create (AbsentClassKeys);
// none when it is registered to a file that exists, by no apo-host run. ToolError when a live
// apo-host run holds the registration, or the module is missing beside the tool.
std::optional<std::vector<WideString>> PlanEffectClassRegistration();
// DllRegisterServer of the module beside the tool; ToolError when it refuses.
void RegisterEffectClass();
// DllUnregisterServer of the registered module (or the one beside the tool) where it loads and
// agrees, then each of `created` that is left deleted, so that the class goes whatever became of
// the module. "" when the module unregistered itself, else why it could not.
std::string UnregisterEffectClass(const std::vector<WideString>& created);
