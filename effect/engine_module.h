// Where the effect takes its engine module from.
#pragma once

#include "platform/module.h"

// The engine module for the module holding the effect, by LoadEngineFor's rule
// (platform/engine_file.h): beside that module, else the system folder. Null when neither has it.
HMODULE LoadEngineModule();
