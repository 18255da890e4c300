// The aggregated instance: an outer wrapper with its own count and a non-delegating IUnknown,
// around the object whose every interface delegates IUnknown to the controlling outer unknown.
#pragma once

#include <new>

#include "apo/ref_counted.h"

// The object inside an aggregate: where a plain instance keeps its count it keeps the outer.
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
