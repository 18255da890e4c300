// The class object: IUnknown and IClassFactory over one instance creator. Only references beyond
// the class table's cached one keep the module locked.
#pragma once

#include "platform/com.h"

// Builds an instance, plain when outer is null, aggregated otherwise.
typedef HRESULT (*InstanceCreator)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject);

// A new class object for `creator`; *ppUnknown receives its IUnknown with count 1.
HRESULT CreateClassFactory(InstanceCreator creator, IUnknown** ppUnknown);
