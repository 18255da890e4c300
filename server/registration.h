// DllRegisterServer and DllUnregisterServer in their steps: the APO records, then, under the
// system default locale, the AppID script, each class's script and the type library.
#pragma once

#include "platform/apo.h"
#include "server/class_table.h"

struct ServerTables {
    HMODULE hModule;
    ClassTableEntry* classes;
    size_t classCount;
    const APO_REG_PROPERTIES* const* apoRecords;
    size_t apoRecordCount;
};

HRESULT RegisterServer(const ServerTables& tables);
HRESULT UnregisterServer(const ServerTables& tables);
