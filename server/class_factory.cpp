/*
 * Makes COM class objects that forward CreateInstance to a creator function given at construction.
 * The reference count also drives the module lock: the class table's one cached reference leaves
 * the module free to unload, and the first reference beyond it takes a lock that is given back
 * when the count returns to one. LockServer takes and releases the same module lock directly.
 */
#include "server/class_factory.h"

#include <new>

#include "apo/com_objects.h"
#include "server/module_state.h"

namespace {

class CClassFactory final : public CRefCounted<IClassFactory> {
public:
    explicit CClassFactory(InstanceCreator creator) : pfnCreateInstance(creator) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppvObject = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }

    // The cached reference alone never holds the module: the lock comes with the second.
    ULONG STDMETHODCALLTYPE AddRef() override {
        const ULONG count = CRefCounted::AddRef();
        // Exactly 2, so further references add no lock: counts 1, 2, 3 lock once, and going back
        // through 2 to 1 unlocks once.
        if (count == 2) LockModule();
        return count;
    }
    // The object may be gone once the count's Release returns; only the module is touched after.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG count = CRefCounted::Release();
        if (count == 1) UnlockModule();
        return count;
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        // An outer object must first get the inner object's own IUnknown to control its lifetime;
        // another interface would delegate back to the outer.
        if (pUnkOuter && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
        return pfnCreateInstance(pUnkOuter, riid, ppvObject);
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
        if (fLock)
            LockModule();
        else
            UnlockModule();
        return S_OK;
    }

private:
    const InstanceCreator pfnCreateInstance;
};

}  // namespace

HRESULT CreateClassFactory(InstanceCreator creator, IUnknown** ppUnknown) {
    *ppUnknown = nullptr;
    auto* factory = new (std::nothrow) CClassFactory(creator);
    if (!factory) return E_OUTOFMEMORY;
    // Takes the first reference, so the caller gets a count of 1 and no module lock is taken.
    HRESULT hr = factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ppUnknown));
    if (FAILED(hr)) delete factory;
    return hr;
}
