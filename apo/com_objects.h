// The module's COM objects: one interlocked reference count for all of an object's interfaces,
// and the two instances a class factory makes of a class, plain or aggregated. A class gives
// InternalQueryInterface over its own interface table; ModuleLock hears of each instance's life:
// Lock() at construction, Unlock() at destruction.
#pragma once

#include <new>

#include "platform/com.h"
#include "platform/com_ref.h"
#include "platform/sync.h"

// The count is 0 at construction; the Release that brings it to 0 destroys the object.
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

struct NoModuleLock {
    static void Lock() {}
    static void Unlock() {}
};

// The plain instance: the object with the module's reference count, QueryInterface through the
// object's own interface table.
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

// The object inside an aggregate: where a plain instance keeps its count it keeps the outer, to
// which every interface delegates IUnknown.
template <class T>
class CContainedObject final : public T {
public:
    explicit CContainedObject(IUnknown* pOuter) : pOuterUnknown(pOuter) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        return pOuterUnknown->QueryInterface(riid, ppvObject);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return pOuterUnknown->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return pOuterUnknown->Release(); }

private:
    IUnknown* const pOuterUnknown;
};

// The aggregated instance: an outer wrapper with its own count and a non-delegating IUnknown,
// around the contained object.
template <class T, class ModuleLock>
class CAggregatedObject final : public CRefCounted<IUnknown> {
public:
    // A new aggregate inside pOuter, asked for riid (IUnknown: the wrapper itself). Destroyed
    // again when that fails.
    static HRESULT CreateInstance(IUnknown* pOuter, REFIID riid, void** ppvObject) {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        return QueryNewObject(new (std::nothrow) CAggregatedObject(pOuter), riid, ppvObject);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        if (riid == IID_IUnknown) {
            *ppvObject = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return contained.InternalQueryInterface(riid, ppvObject);
    }
    ~CAggregatedObject() override { ModuleLock::Unlock(); }

private:
    explicit CAggregatedObject(IUnknown* pOuter) : contained(pOuter) { ModuleLock::Lock(); }

    CContainedObject<T> contained;
};
