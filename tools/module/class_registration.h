// The effect class registered for the audio engine, on Windows: the module beside the tool
// registered when the class is not, and unregistered once no endpoint names it. A registration
// apo-host made for a run of its own is not one an endpoint can rely on: while that run lives,
// install refuses; one a run left when it was killed is registered over and its mark removed.
#pragma once

// True when this call registered the class (so that a failed install can undo it). ToolError
// when a live apo-host run holds the registration, the module is missing beside the tool, or it
// refuses to register.
bool RegisterEffectClass();
// DllUnregisterServer of the registered module, true when done; nothing when the class is not
// registered, or a live apo-host run holds it (the run unregisters it at its end).
bool UnregisterEffectClass();
