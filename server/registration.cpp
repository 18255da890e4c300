/*
 * Carries out registration from the tables it is given and keeps no state of its own.
 * RegisterServer writes the APO records before RegisterComEntries runs, and a failure in either
 * step takes the records out again. UnregisterServer goes through the class scripts, the type
 * library and then the records, and stops at the first failure.
 */
#include "server/registration.h"

#include "apo/apo_record.h"
#include "server/module_scripts.h"
#include "server/module_typelib.h"

namespace {

// Results are ignored because this only runs as an undo, and the caller returns the error that led
// to it.
void UnregisterApoRecords(const ServerTables& tables, size_t count) {
    for (size_t i = 0; i < count; ++i) UnregisterApoRecord(tables.apoRecords[i]->clsid);
}

// The AppID script, the class scripts and the type library; each script undoes its own failure.
HRESULT RegisterComEntries(const ServerTables& tables) {
    HRESULT hr = RunModuleScript(tables.hModule, AppIdScriptId, true);
    for (size_t i = 0; SUCCEEDED(hr) && i < tables.classCount; ++i)
        hr = tables.classes[i].pfnUpdateRegistry(tables.hModule, true);
    if (SUCCEEDED(hr)) hr = RegisterModuleTypeLib(tables.hModule);
    return hr;
}

}  // namespace

HRESULT RegisterServer(const ServerTables& tables) {
    for (size_t i = 0; i < tables.apoRecordCount; ++i) {
        HRESULT hr = RegisterApoRecord(tables.apoRecords[i]);
        if (FAILED(hr)) {
            // The failing record may be partly written: it goes with the earlier ones.
            UnregisterApoRecords(tables, i + 1);
            return hr;
        }
    }
    LCID callerLocale = GetThreadLocale();
    SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
    HRESULT hr = RegisterComEntries(tables);
    // Restored before hr is examined, so the calling thread gets its locale back on failure too.
    SetThreadLocale(callerLocale);
    if (FAILED(hr)) {
        UnregisterApoRecords(tables, tables.apoRecordCount);
        return hr;
    }
    return S_OK;
}

HRESULT UnregisterServer(const ServerTables& tables) {
    for (size_t i = 0; i < tables.classCount; ++i) {
        HRESULT hr = tables.classes[i].pfnUpdateRegistry(tables.hModule, false);
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = UnregisterModuleTypeLib(tables.hModule);
    for (size_t i = 0; SUCCEEDED(hr) && i < tables.apoRecordCount; ++i)
        hr = UnregisterApoRecord(tables.apoRecords[i]->clsid);
    return hr;
}
