/*
 * Serves COM creation from one existing object: each request that is not for aggregation becomes a
 * query on that object. Destruction revokes the registration only if it succeeded.
 */
#include "tests/windows/com/class_registration.h"

HRESULT SingleObjectFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
}

HRESULT SingleObjectFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    ++creations;
    return object->QueryInterface(riid, ppv);
}

// Members initialize in declaration order, so cookie gets its zero before the registration writes
// to it.
RegisteredClass::RegisteredClass(REFCLSID clsid, IUnknown* object)
    : factory(object),
      result(CoRegisterClassObject(clsid, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie)) {}

RegisteredClass::~RegisteredClass() {
    if (SUCCEEDED(result)) CoRevokeClassObject(cookie);
}
