/*
 * Binds the effect's class entry and APO record to the module handle, as the tables that the
 * registration code works through.
 */
#include "server/server_module.h"

#include "apo/effect_registration.h"
#include "platform/module_ids.h"
#include "server/effect_instance.h"
#include "server/module_scripts.h"
#include "server/module_state.h"

namespace {

HRESULT UpdateEffectRegistry(HMODULE hModule, bool bRegister) {
    return RunModuleScript(hModule, ClassScriptId, bRegister);
}

ClassTableEntry ClassTable[] = {
    {&CLSID_CROVUVIVAZA, UpdateEffectRegistry, CreateClassFactory, CreateEffectInstance, {nullptr}},
};

const APO_REG_PROPERTIES* const ApoRecordTable[] = {&EffectRegistration};

// At unload the cached class object goes; someone else may still hold it.
struct ClassTableTeardown {
    ~ClassTableTeardown() { ReleaseClassObjects(ClassTable, 1); }
} teardown;

}  // namespace

// The handle is read at each call, so SetModuleInstance must come first. Both counts of 1 must
// follow their tables' lengths.
ServerTables ModuleTables() { return ServerTables{ModuleInstance(), ClassTable, 1, ApoRecordTable, 1}; }
