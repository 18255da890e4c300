// The test controls of the loader: in-process modules, hidden names, search directories, the
// system folder, the search flags, failing file names.
#include "platform/controls.h"
#include "platform/linux/module_search.h"
#include "platform/linux/module_table.h"
#include "platform/linux/text.h"
#include "platform/module_file_controls.h"

using namespace platform_linux;

namespace platform_linux {

// Puts the loader's controls back to their defaults: in-process modules go, pending file name
// failures are dropped, hidden names and search settings are cleared. File modules stay in the
// table with their load counts.
void ResetModuleControls() {
    auto lock = LockLoader();
    // Collected first, because RemoveModule edits the table that AllModules returns by reference,
    // and removing inside that loop would invalidate its iterators.
    std::vector<Module*> inProcess;
    for (Module* module : AllModules())
        if (module->kind == Module::Kind::InProcess) inProcess.push_back(module);
    for (Module* module : inProcess) RemoveModule(module);
    for (Module* module : AllModules()) module->fileNameFailure.reset();
    ClearHiddenModules();
    ResetSearch();
}

}  // namespace platform_linux

namespace layer {

// A module of the same name is replaced.
HMODULE AddInProcessModule(LPCWSTR name, std::initializer_list<ModuleExport> exports, DllMainProc dllMain) {
    auto lock = LockLoader();
    // Takes the loader lock a second time, which works because the lock is recursive.
    RemoveInProcessModule(name);
    Module module;
    module.kind = Module::Kind::InProcess;
    module.name = name;
    for (const ModuleExport& entry : exports) module.exports.push_back({entry.name, entry.address});
    module.dllMain = dllMain;
    return HandleOf(AddModule(std::move(module)));
}

void RemoveInProcessModule(LPCWSTR name) {
    auto lock = LockLoader();
    if (Module* module = FindInProcessModule(name)) RemoveModule(module);
}

void HideModule(LPCWSTR name) {
    auto lock = LockLoader();
    HideModuleName(name);
}

// Answers 0 both for a name that matches nothing and for a module without a counted load.
int ModuleLoadCount(LPCWSTR name) {
    auto lock = LockLoader();
    Module* module = FindLoadedModule(name);
    return module ? module->loads : 0;
}

// Armed for one call: GetModuleFileNameW answers 0 with `error`, then clears it. A handle that
// names no module is ignored.
void FailNextModuleFileName(HMODULE module, DWORD error) {
    auto lock = LockLoader();
    if (Module* found = FindModule(module)) found->fileNameFailure = error;
}

void AddModuleSearchDir(const std::string& dir) {
    auto lock = LockLoader();
    AddSearchDir(dir);
}

void SetSystemFolder(const std::string& dir) {
    auto lock = LockLoader();
    SetSystemDir(dir);
}

// Makes LoadLibraryExW refuse the LOAD_LIBRARY_SEARCH_* flags with ERROR_INVALID_PARAMETER until
// ResetModuleControls.
void UseLoaderWithoutSearchFlags() {
    auto lock = LockLoader();
    SetSearchFlagsTaken(false);
}

}  // namespace layer
