// The module's class table and the class-object request over it.
#pragma once

#include <atomic>

#include "platform/module.h"
#include "server/class_factory.h"

struct ClassTableEntry {
    const CLSID* pclsid;
    // Runs the class's registration script in register or removal mode.
    HRESULT (*pfnUpdateRegistry)(HMODULE hModule, bool bRegister);
    HRESULT (*pfnCreateClassObject)(InstanceCreator creator, IUnknown** ppUnknown);
    InstanceCreator pfnCreateInstance;
    // Empty until first requested; then owned by the table until the module unloads.
    std::atomic<IUnknown*> pCachedClassObject;
};

// The cached class object of the entry for clsid, created on first request, asked for riid.
HRESULT GetClassObject(ClassTableEntry* table, size_t count, REFCLSID clsid, REFIID riid, void** ppv);

// Gives back the cached class objects; what someone else still holds lives on.
void ReleaseClassObjects(ClassTableEntry* table, size_t count);
