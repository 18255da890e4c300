// The keys that the module's registration writes for the effect class, as apo-endpoint records
// and removes them: the class's own keys under the classes root (CLSID, the APO record, the
// AppID entries, the type library) and the keys above them. The module's unregistration keeps the
// AppID entries and the keys above its own; a tool that registered the class where they were
// absent removes them itself, and removes all of them when the module cannot unregister (gone,
// moved, another copy).
#pragma once

#include <vector>

#include "tools/common/registry_key.h"

// The classes in the registry view of the tool's own width, as COM of that width reads them.
inline const RegistryRoot kClassKeys{HKEY_CLASSES_ROOT, 0, "HKCR", "run elevated (as administrator)", 1};

// Of the registration's keys and the keys above them, those absent now, deepest first.
std::vector<WideString> AbsentClassKeys();
// Deletes each of `created` (as AbsentClassKeys gave them) that is there: one of the class's own
// keys with all below it, a key above them only when it is empty.
void DeleteClassKeys(const std::vector<WideString>& created);
