// The engine module as the effect's Initialize gets it: loaded by name, its export found.
#pragma once

#include "effect/kvproc.h"
#include "platform/module.h"

struct LoadedEngineModule {
    HMODULE module = LoadLibraryW(WSTR("DIRIVAVE.DLL"));
    PFN_CreateKVProc create = module ? ExportAs<PFN_CreateKVProc>(GetProcAddress(module, "CreateKVProc")) : nullptr;

    LoadedEngineModule() = default;
    LoadedEngineModule(const LoadedEngineModule&) = delete;
    LoadedEngineModule& operator=(const LoadedEngineModule&) = delete;
    ~LoadedEngineModule() {
        if (module) FreeLibrary(module);
    }
};
