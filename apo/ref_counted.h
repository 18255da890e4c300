// The reference count of the module's COM objects: one interlocked count for all of an object's
// interfaces, 0 at construction; the Release that brings it to 0 destroys the object.
#pragma once

#include "platform/com.h"
#include "platform/com_ref.h"
#include "platform/sync.h"

template <class Base>
class CRefCounted : public Base {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&lRefCount)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG lCount = InterlockedDecrement(&lRefCount);
        if (lCount == 0) delete this;
        return ULONG(lCount);
    }

protected:
    CRefCounted() = default;
    virtual ~CRefCounted() = default;

private:
    LONG lRefCount = 0;
};

// Hands a new object (null: E_OUTOFMEMORY) out as riid; without that interface the object is
// destroyed again by its last Release.
template <class Object>
HRESULT QueryNewObject(Object* pObject, REFIID riid, void** ppvObject) {
    if (pObject == nullptr) return E_OUTOFMEMORY;
    pObject->AddRef();
    const ComRef<Object> creation(pObject);
    return pObject->QueryInterface(riid, ppvObject);
}
