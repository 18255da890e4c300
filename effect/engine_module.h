// Where the effect takes its engine module from.
#pragma once

#include "platform/module.h"

// The engine module for the module holding the effect, by LoadEngineFor's rule
// (platform/engine_file.h): beside that module, else the system folder, on a loader with or
// without the search flags. Null when neither has it.
HMODULE LoadEngineModule();
