/*
 * Keeps the process-wide list of modules that loads, lookups and frees share. The list owns each
 * Module on the heap, and its address serves as the handle, so handles stay valid while the vector
 * grows. Lookups are linear scans by address, name, path or link map, and the executable joins the
 * list at the first call that needs it. Only LockLoader takes the lock; callers hold it for as
 * long as they use a pointer they got.
 */
#include "platform/linux/module_table.h"

#include <algorithm>
#include <dlfcn.h>

#include "platform/linux/full_path.h"
#include "platform/linux/text.h"

namespace platform_linux {

namespace {

using platform_text::SameText;

struct Loader {
    std::recursive_mutex lock;
    std::vector<Module*> modules;  // in the order they were added
    Module* executable = nullptr;
    std::vector<std::u16string> hidden;
};

Loader& TheLoader() {
    static Loader* loader = new Loader;  // lives to the end, for threads still freeing then
    return *loader;
}

Module* PinnedModule(std::string path, void* dl) {
    Module module;
    module.kind = Module::Kind::Pinned;
    // A path that is not UTF-8 gives no name: such a module is found by its handle only.
    module.name = platform_text::Utf8ToUtf16(path).value_or(std::u16string());
    module.path = std::move(path);
    module.dl = dl;
    dlinfo(dl, RTLD_DI_LINKMAP, &module.linkMap);
    // Counting one load makes FindLoadedModule see the module, and FreeLibrary leaves the count of
    // a pinned module alone.
    module.loads = 1;
    module.attached = true;
    return AddModule(std::move(module));
}

}  // namespace

// The lock lasts as long as the returned object, so callers must keep it in a variable.
std::unique_lock<std::recursive_mutex> LockLoader() { return std::unique_lock(TheLoader().lock); }

Module* Executable() {
    Loader& loader = TheLoader();
    if (!loader.executable) loader.executable = PinnedModule(FullPathOf("/proc/self/exe"), dlopen(nullptr, RTLD_NOW));
    return loader.executable;
}

Module* FindModule(HMODULE handle) {
    if (!handle) return Executable();
    auto& modules = TheLoader().modules;
    // The handle is compared and not dereferenced, so a value that is not in the table gives null.
    auto found = std::find(modules.begin(), modules.end(), reinterpret_cast<Module*>(handle));
    return found == modules.end() ? nullptr : *found;
}

// An in-process module stands for a file of its name beside the executable, so that full path
// names it too.
Module* FindInProcessModule(std::u16string_view name) {
    // With the executable at /opt/app/run, /opt/app/x.dll splits into /opt/app/ and x.dll and
    // finds the in-process module x.dll. The folder must match exactly, its last slash included.
    std::u16string_view fileName = FileNamePart(name);
    std::optional<std::string> folder = platform_text::Utf16ToUtf8(name.substr(0, name.size() - fileName.size()));
    const std::string& executable = Executable()->path;
    bool besideExecutable = folder && *folder == executable.substr(0, executable.find_last_of('/') + 1);
    for (Module* module : TheLoader().modules)
        if (module->kind == Module::Kind::InProcess &&
            (SameText(module->name, name) || (besideExecutable && SameText(module->name, fileName))))
            return module;
    return nullptr;
}

Module* FindFileModule(const std::string& fullPath) {
    for (Module* module : TheLoader().modules)
        if (module->kind != Module::Kind::InProcess && module->path == fullPath) return module;
    return nullptr;
}

Module* FindLoadedModule(std::u16string_view name) {
    // Called for its effect: it puts the executable in the table before the scan.
    Executable();
    for (Module* module : TheLoader().modules) {
        // Besides in-process modules not yet loaded, this skips a file whose first DllMain call is
        // still running, as the count rises only afterwards.
        if (module->loads == 0) continue;
        if (SameText(module->name, name)) return module;
        if (module->kind != Module::Kind::InProcess && SameText(FileNamePart(module->name), name)) return module;
    }
    return nullptr;
}

Module* ModuleOfObject(struct link_map* linkMap) {
    Module* executable = Executable();
    if (linkMap == executable->linkMap) return executable;
    for (Module* module : TheLoader().modules)
        if (module->linkMap == linkMap) return module;
    // Already mapped, so this only finds it.
    void* dl = dlopen(linkMap->l_name, RTLD_NOW | RTLD_NOLOAD);
    if (!dl) return nullptr;
    std::string path = FullPathOf(linkMap->l_name);
    // The reference dlopen took is kept in the pinned module, so the object stays mapped while the
    // table points at it.
    return PinnedModule(path.empty() ? std::string(linkMap->l_name) : path, dl);
}

void HideModuleName(std::u16string_view fileName) { TheLoader().hidden.emplace_back(fileName); }

bool IsHiddenModule(std::u16string_view fileName) {
    for (const std::u16string& hidden : TheLoader().hidden)
        if (SameText(hidden, fileName)) return true;
    return false;
}

void ClearHiddenModules() { TheLoader().hidden.clear(); }

Module* AddModule(Module module) {
    auto* added = new Module(std::move(module));
    TheLoader().modules.push_back(added);
    return added;
}

// Frees only the record. DllMain and dlclose are left to the caller, and must come first because
// they need its fields.
void RemoveModule(Module* module) {
    std::erase(TheLoader().modules, module);
    delete module;
}

// This is the live list, not a copy: adding or removing a module during a loop over it invalidates
// the loop.
const std::vector<Module*>& AllModules() { return TheLoader().modules; }

}  // namespace platform_linux
