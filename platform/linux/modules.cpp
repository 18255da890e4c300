// Loading and freeing modules, their exports and their names.
#include <dlfcn.h>

#include "platform/linux/counters.h"
#include "platform/linux/module_search.h"
#include "platform/linux/module_table.h"
#include "platform/linux/text.h"
#include "platform/linux/thread_state.h"
#include "platform/module_load.h"

using namespace platform_linux;

namespace {

constexpr long kErrorBadExeFormat = 193;

bool IsPath(std::u16string_view name) { return name.find(u'/') != std::u16string_view::npos; }

// The module's own definition of the symbol, not one of an object it depends on: the platform
// looks only at the module's own exports.
void* OwnSymbol(const Module& module, const char* symbol) {
    void* address = dlsym(module.dl, symbol);
    Dl_info info;
    struct link_map* object = nullptr;
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP)) return nullptr;
    return object == module.linkMap ? address : nullptr;
}

void UnmapFile(Module* module) {
    dlclose(module->dl);
    module->dl = nullptr;
    module->linkMap = nullptr;
    module->dllMain = nullptr;
}

bool MapFile(Module* module) {
    module->dl = dlopen(module->path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module->dl) {
        SetError(kErrorBadExeFormat);
        return false;
    }
    dlinfo(module->dl, RTLD_DI_LINKMAP, &module->linkMap);
    module->dllMain = reinterpret_cast<layer::DllMainProc>(OwnSymbol(*module, "DllMain"));
    return true;
}

// Every load maps a file once; a load for code also tells the module DLL_PROCESS_ATTACH, once,
// while a load for data (resources) runs no DllMain. A DllMain that answers FALSE is told
// DLL_PROCESS_DETACH at once and the load fails, as the platform's loader does.
bool AddLoad(Module* module, bool forCode) {
    if (module->kind == Module::Kind::Pinned) return true;
    if (module->kind == Module::Kind::File && !module->dl && !MapFile(module)) return false;
    if (forCode && !module->attached) {
        if (module->dllMain && !module->dllMain(HandleOf(module), DLL_PROCESS_ATTACH, nullptr)) {
            module->dllMain(HandleOf(module), DLL_PROCESS_DETACH, nullptr);
            if (module->kind == Module::Kind::File && module->loads == 0) UnmapFile(module);
            SetError(ERROR_DLL_INIT_FAILED);
            return false;
        }
        module->attached = true;
    }
    ++module->loads;
    return true;
}

void Unload(Module* module) {
    if (module->attached && module->dllMain) module->dllMain(HandleOf(module), DLL_PROCESS_DETACH, nullptr);
    module->attached = false;
    if (module->kind == Module::Kind::File) {
        if (module->dl) UnmapFile(module);
        RemoveModule(module);
    }
}

// searchFolders false: a bare name finds a module already in the process, else the system
// folder's file, as LOAD_LIBRARY_SEARCH_SYSTEM32 finds it.
HMODULE Load(LPCWSTR name, bool forCode, bool searchFolders) {
    if (!name) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto lock = LockLoader();
    std::u16string_view requested = name;
    if (IsHiddenModule(FileNamePart(requested))) {
        SetError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Module* module = FindInProcessModule(requested);
    if (!module && !searchFolders && !IsPath(requested)) module = FindLoadedModule(requested);
    if (!module) {
        std::string path = searchFolders || IsPath(requested) ? FindModuleFile(requested)
                                                              : FindSystemModuleFile(requested);
        std::optional<std::u16string> name = platform_text::Utf8ToUtf16(path);
        if (path.empty() || !name) {
            SetError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        module = FindFileModule(path);
        if (!module) {
            Module file;
            file.name = *name;
            file.path = path;
            module = AddModule(std::move(file));
        }
    }
    if (!AddLoad(module, forCode)) {
        if (module->kind == Module::Kind::File && module->loads == 0) RemoveModule(module);
        return nullptr;
    }
    return HandleOf(module);
}

// A module that is open, as its handle names it.
Module* OpenModule(HMODULE handle) {
    Module* module = handle ? FindModule(handle) : nullptr;
    if (!module) SetError(ERROR_MOD_NOT_FOUND);
    return module;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
    CountSystemCall();
    return Load(lpLibFileName, true, true);
}

// LOAD_LIBRARY_AS_DATAFILE: the module is there for its resources. LOAD_LIBRARY_SEARCH_SYSTEM32 keeps
// a bare name out of the folder search; dependencies are ELF objects, so LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
// and LOAD_WITH_ALTERED_SEARCH_PATH change nothing here.
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE, DWORD dwFlags) {
    CountSystemCall();
    constexpr DWORD kSearchFlags = 0xFF00;  // every LOAD_LIBRARY_SEARCH_* flag
    if ((dwFlags & kSearchFlags) != 0) {
        auto lock = LockLoader();
        if (!SearchFlagsTaken()) {
            SetError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    return Load(lpLibFileName, (dwFlags & LOAD_LIBRARY_AS_DATAFILE) == 0,
                (dwFlags & LOAD_LIBRARY_SEARCH_SYSTEM32) == 0);
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    CountSystemCall();
    auto lock = LockLoader();
    Module* module = FindModule(hModule);
    if (!module) {
        SetError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* address = nullptr;
    if (lpProcName && !IS_INTRESOURCE(lpProcName)) {  // modules of the layer export no ordinals
        if (module->kind == Module::Kind::InProcess) {
            for (const Module::Export& entry : module->exports)
                if (entry.name == lpProcName) address = entry.address;
        } else if (module->dl) {
            // Mapped for data only, the module still answers: resources are found as an export.
            address = OwnSymbol(*module, lpProcName);
        }
    }
    if (!address) {
        SetError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
}

BOOL FreeLibrary(HMODULE hLibModule) {
    CountSystemCall();
    auto lock = LockLoader();
    Module* module = OpenModule(hLibModule);
    if (!module) return FALSE;
    if (module->kind == Module::Kind::Pinned) return TRUE;
    if (module->loads == 0) {
        SetError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (--module->loads == 0) Unload(module);
    return TRUE;
}

// A path that does not fit is cut to nSize - 1 characters and a NUL, and the call answers nSize
// with ERROR_INSUFFICIENT_BUFFER, as the platform does.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    CountSystemCall();
    auto lock = LockLoader();
    Module* module = FindModule(hModule);
    if (!module) {
        SetError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (module->fileNameFailure) {
        SetError(long(*module->fileNameFailure));
        module->fileNameFailure.reset();
        return 0;
    }
    const std::u16string& path = module->name;
    if (nSize == 0) {
        SetError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    DWORD copied = path.size() < nSize ? DWORD(path.size()) : nSize - 1;
    path.copy(lpFilename, copied);
    lpFilename[copied] = 0;
    if (copied < path.size()) {
        SetError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    return copied;
}

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    CountSystemCall();
    auto lock = LockLoader();
    std::optional<std::u16string> folder = platform_text::Utf8ToUtf16(SystemDir());
    if (!folder || folder->empty()) {
        SetError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (folder->size() >= uSize) return UINT(folder->size() + 1);
    folder->copy(lpBuffer, folder->size());
    lpBuffer[folder->size()] = 0;
    return UINT(folder->size());
}

bool platform_loader::TakesSearchFlags() {
    CountSystemCall();
    auto lock = LockLoader();
    return SearchFlagsTaken();
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
    CountSystemCall();
    auto lock = LockLoader();
    Module* module = lpModuleName ? FindLoadedModule(lpModuleName) : Executable();
    if (!module) {
        SetError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return HandleOf(module);
}

BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
    CountSystemCall();
    if (!phModule) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phModule = nullptr;
    auto lock = LockLoader();
    Module* module = nullptr;
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        Dl_info info;
        struct link_map* object = nullptr;
        if (dladdr1(lpModuleName, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) && object)
            module = ModuleOfObject(object);
    } else {
        module = lpModuleName ? FindLoadedModule(lpModuleName) : Executable();
    }
    if (!module) {
        SetError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) && module->kind != Module::Kind::Pinned)
        ++module->loads;
    *phModule = HandleOf(module);
    return TRUE;
}
