// Reference counting and QueryInterface for the layer's COM objects, each of one interface. They
// stand in for the system's objects, so they keep a count of their own, not the module's.
#pragma once

#include <atomic>

#include "platform/com.h"
#include "platform/linux/counters.h"

namespace platform_linux {

template <class Interface, const IID& kInterfaceId>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        CountSystemCall();
        if (!ppvObject) return E_POINTER;
        if (riid != IID_IUnknown && riid != kInterfaceId) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *ppvObject = static_cast<Interface*>(this);
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override {
        CountSystemCall();
        return ++references_;
    }

    ULONG STDMETHODCALLTYPE Release() override {
        CountSystemCall();
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

}  // namespace platform_linux
