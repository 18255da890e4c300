// Where the engine module is taken from for a module that wants it: the one rule that the effect
// loads by and that the host checks before a run.
#pragma once

#include "platform/module.h"

// The engine module from the folder of the module whose full path is `modulePath`, else from the
// system folder; never from the current folder or the search path, where anyone could put a file
// of that name. Null when neither has it.
HMODULE LoadEngineFor(const WCHAR* modulePath);
