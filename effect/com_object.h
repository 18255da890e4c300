// The plain COM instance: the object with one interlocked reference count shared by all of its
// interfaces, QueryInterface through the object's own interface table. ModuleLock hears of each
// instance's life: Lock() at construction, Unlock() at destruction.
#pragma once

#include <new>

#include "platform/sync.h"

struct NoModuleLock {
    static void Lock() {}
    static void Unlock() {}
};

template <class T, class ModuleLock = NoModuleLock>
class CPlainObject final : public T {
public:
    // A new instance asked for riid. Without that interface the instance is destroyed again.
    static HRESULT CreateInstance(REFIID riid, void** ppvObject) {
        if (ppvObject == nullptr) return E_POINTER;
        *ppvObject = nullptr;
        CPlainObject* pObject = new (std::nothrow) CPlainObject();
        if (pObject == nullptr) return E_OUTOFMEMORY;
        pObject->AddRef();
        const HRESULT hr = pObject->QueryInterface(riid, ppvObject);
        pObject->Release();
        return hr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        return this->InternalQueryInterface(riid, ppvObject);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&lRefCount)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG lCount = InterlockedDecrement(&lRefCount);
        if (lCount == 0) delete this;
        return ULONG(lCount);
    }

private:
    CPlainObject() { ModuleLock::Lock(); }
    ~CPlainObject() override { ModuleLock::Unlock(); }

    LONG lRefCount = 0;
};
