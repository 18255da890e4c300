// Platform classes supplied by the test process: a class object that hands out one given
// object, registered with the COM runtime for as long as it lives.
#pragma once

#include <windows.h>

#include <atomic>

class SingleObjectFactory final : public IClassFactory {
public:
    explicit SingleObjectFactory(IUnknown* object) : object(object) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    unsigned Creations() const { return creations; }

private:
    IUnknown* object;
    std::atomic<ULONG> refs{1};
    std::atomic<unsigned> creations{0};
};

// CoRegisterClassObject for in-process creation, revoked at the end of the scope.
class RegisteredClass {
public:
    RegisteredClass(REFCLSID clsid, IUnknown* object);
    RegisteredClass(const RegisteredClass&) = delete;
    RegisteredClass& operator=(const RegisteredClass&) = delete;
    ~RegisteredClass();

    HRESULT Result() const { return result; }
    unsigned Creations() const { return factory.Creations(); }

private:
    SingleObjectFactory factory;
    DWORD cookie = 0;
    HRESULT result;
};
