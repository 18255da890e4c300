// The COM class table: CoGetClassObject and CoCreateInstance over the factories that tests
// register, the stand-in device enumerator, and injected failures.
#include <mutex>
#include <vector>

#include "platform/controls.h"
#include "platform/linux/counters.h"
#include "platform/linux/device_enumerator.h"
#include "platform/linux/registry_com.h"

using namespace platform_linux;

namespace {

struct ClassEntry {
    CLSID clsid;
    IClassFactory* factory;  // owned reference
};

struct CreateFailure {
    CLSID clsid;
    HRESULT hr;
};

struct ClassTable {
    std::mutex lock;
    std::vector<ClassEntry> classes;
    std::vector<CreateFailure> failures;
};

ClassTable& Table() {
    static ClassTable* table = new ClassTable;
    return *table;
}

// Removes the entry and hands back its reference. Under the table lock.
IClassFactory* TakeEntry(REFCLSID clsid) {
    auto& classes = Table().classes;
    for (auto entry = classes.begin(); entry != classes.end(); ++entry) {
        if (entry->clsid == clsid) {
            IClassFactory* factory = entry->factory;
            classes.erase(entry);
            return factory;
        }
    }
    return nullptr;
}

// The class object with a reference added, or null. A registered factory wins over the
// layer's own classes.
IClassFactory* FindClassObject(REFCLSID clsid) {
    {
        std::lock_guard guard(Table().lock);
        for (const ClassEntry& entry : Table().classes) {
            if (entry.clsid == clsid) {
                entry.factory->AddRef();
                return entry.factory;
            }
        }
    }
    if (clsid != CLSID_MMDeviceEnumerator) return nullptr;
    IClassFactory* enumeratorClass = DeviceEnumeratorFactory();
    enumeratorClass->AddRef();
    return enumeratorClass;
}

HRESULT CreateFailureFor(REFCLSID clsid) {
    std::lock_guard guard(Table().lock);
    for (const CreateFailure& failure : Table().failures)
        if (failure.clsid == clsid) return failure.hr;
    return S_OK;
}

}  // namespace

namespace platform_linux {

void ResetClassTable() {
    std::vector<ClassEntry> removed;
    {
        std::lock_guard guard(Table().lock);
        removed.swap(Table().classes);
        Table().failures.clear();
    }
    for (const ClassEntry& entry : removed) entry.factory->Release();
}

}  // namespace platform_linux

// Classes outside the table come from the module their InprocServer32 key names.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD, LPVOID, REFIID riid, LPVOID* ppv) {
    CountSystemCall();
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* classObject = FindClassObject(rclsid);
    if (!classObject) return RegisteredClassObject(rclsid, riid, ppv);
    HRESULT hr = classObject->QueryInterface(riid, ppv);
    classObject->Release();
    return hr;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD, REFIID riid, LPVOID* ppv) {
    CountSystemCall();
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (HRESULT failure = CreateFailureFor(rclsid); FAILED(failure)) return failure;
    IClassFactory* classObject = FindClassObject(rclsid);
    if (!classObject) {
        HRESULT hr = RegisteredClassObject(rclsid, IID_IClassFactory, reinterpret_cast<void**>(&classObject));
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = classObject->CreateInstance(pUnkOuter, riid, ppv);
    classObject->Release();
    return hr;
}

namespace layer {

// The table keeps a reference on the factory until it is unregistered or the layer is reset.
void RegisterClassFactory(REFCLSID clsid, IClassFactory* factory) {
    factory->AddRef();
    IClassFactory* replaced;
    {
        std::lock_guard guard(Table().lock);
        replaced = TakeEntry(clsid);
        Table().classes.push_back({clsid, factory});
    }
    if (replaced) replaced->Release();
}

void UnregisterClassFactory(REFCLSID clsid) {
    IClassFactory* removed;
    {
        std::lock_guard guard(Table().lock);
        removed = TakeEntry(clsid);
    }
    if (removed) removed->Release();
}

// A success code takes the failure away again.
void FailCoCreateInstance(REFCLSID clsid, HRESULT hr) {
    std::lock_guard guard(Table().lock);
    auto& failures = Table().failures;
    std::erase_if(failures, [&](const CreateFailure& failure) { return failure.clsid == clsid; });
    if (FAILED(hr)) failures.push_back({clsid, hr});
}

}  // namespace layer
