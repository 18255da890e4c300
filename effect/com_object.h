// The plain COM instance: the object with the module's reference count, QueryInterface through
// the object's own interface table. ModuleLock hears of each instance's life: Lock() at
// construction, Unlock() at destruction.
#pragma once

#include <new>

#include "apo/ref_counted.h"

struct NoModuleLock {
    static void Lock() {}
    static void Unlock() {}
};

template <class T, class ModuleLock = NoModuleLock>
class CPlainObject final : public CRefCounted<T> {
public:
    // A new instance asked for riid. Without that interface the instance is destroyed again.
    static HRESULT CreateInstance(REFIID riid, void** ppvObject) {
        if (ppvObject == nullptr) return E_POINTER;
        *ppvObject = nullptr;
        return QueryNewObject(new (std::nothrow) CPlainObject(), riid, ppvObject);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        return this->InternalQueryInterface(riid, ppvObject);
    }

private:
    CPlainObject() { ModuleLock::Lock(); }
    ~CPlainObject() override { ModuleLock::Unlock(); }
};
