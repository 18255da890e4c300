// The loader's table of modules. Everything here runs under the loader lock, which is recursive,
// as the platform's is, because a DllMain may load or free modules itself.
#pragma once

#include <link.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace platform_linux {

struct Module {
    enum class Kind {
        InProcess,  // added by a test: a name and its exports
        File,       // an ELF shared object loaded by the layer
        Pinned,     // the executable, or an object the layer did not load: never unloaded
    };
    Kind kind = Kind::File;
    std::u16string name;  // in-process: the name given; otherwise the full path
    std::string path;     // UTF-8 full path of a file; empty in-process
    struct Export {
        std::string name;
        void* address;
    };
    std::vector<Export> exports;  // in-process only
    layer::DllMainProc dllMain = nullptr;
    void* dl = nullptr;                  // dlopen handle, once mapped
    struct link_map* linkMap = nullptr;  // the object of a file or pinned module
    int loads = 0;
    bool attached = false;                 // told DLL_PROCESS_ATTACH: loaded for code, not only for data
    std::optional<DWORD> fileNameFailure;  // the next GetModuleFileNameW answers 0 with this error
};

std::unique_lock<std::recursive_mutex> LockLoader();

inline HMODULE HandleOf(Module* module) { return reinterpret_cast<HMODULE>(module); }

// The module a handle names, or null. A null handle is the executable.
Module* FindModule(HMODULE handle);
Module* Executable();
Module* FindInProcessModule(std::u16string_view name);
Module* FindFileModule(const std::string& fullPath);
// A loaded module whose name, file name or full path matches, without case.
Module* FindLoadedModule(std::u16string_view name);
// The module of the ELF object at `linkMap`; an object the layer did not load becomes pinned.
Module* ModuleOfObject(struct link_map* linkMap);

// Names that loads treat as if no such module existed (layer::HideModule).
void HideModuleName(std::u16string_view fileName);
bool IsHiddenModule(std::u16string_view fileName);
void ClearHiddenModules();

Module* AddModule(Module module);
void RemoveModule(Module* module);
const std::vector<Module*>& AllModules();

}  // namespace platform_linux
