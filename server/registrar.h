// The registrar: runs a registration script against the registry, in register mode or in
// removal mode.
#pragma once

#include "server/registrar_script.h"

// Register mode opens or creates every key and sets its texts; a ForceRemove key is deleted with
// its subtree first. A root block that fails is run again in removal mode to undo it, and the
// first failure is returned. Removal mode deletes each `val`, then each key that is not
// NoRemove and has no subkeys left; what is missing already is no error.
HRESULT RunRegistrarScript(const WCHAR* text, size_t length, const RegistrarReplacement* replacements,
                           size_t replacementCount, bool bRegister);
