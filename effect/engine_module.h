// Where the effect takes its engine module DIRIVAVE.DLL from.
#pragma once

#include "platform/module.h"

// The engine module from the folder of the module holding the effect, else from the system folder;
// never from the current folder or the search path, where anyone could put a file of that name.
// Null when neither has it.
HMODULE LoadEngineModule();
