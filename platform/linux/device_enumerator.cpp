/*
 * Keeps a process-wide list of fake endpoint devices and notification clients and serves it
 * through COM objects. The class object creates enumerators, an enumerator looks a device up by
 * ID, and the device object it returns opens the property store of the record it shares. Test
 * controls change the same list, so both sides take the one lock in DeviceState. Records are
 * shared, so a device object keeps working on its record after the list has dropped or replaced
 * it.
 */
#include "platform/linux/device_enumerator.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/linux/com_object.h"
#include "platform/linux/task_memory.h"

using namespace platform_linux;

namespace {

constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(1168);  // ERROR_NOT_FOUND
// A device without a store answers as the platform does when the device's property key is missing.
constexpr HRESULT kNoStore = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Takes over the caller's reference on the store and gives it back when the last holder of the
// record goes. Copying is deleted because a copy would release the same reference twice.
struct DeviceRecord {
    DeviceRecord(std::u16string deviceId, IPropertyStore* ownedStore) : id(std::move(deviceId)), store(ownedStore) {}
    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;
    ~DeviceRecord() {
        if (store) store->Release();
    }

    const std::u16string id;
    IPropertyStore* const store;  // owned reference, or null
    // Unlike the const members, this changes after construction, so it is read and written under
    // the device lock.
    HRESULT openFailure = S_OK;
};

struct DeviceState {
    std::mutex lock;
    std::vector<std::shared_ptr<DeviceRecord>> devices;
    std::vector<IMMNotificationClient*> clients;  // not referenced, as on the platform
    HRESULT registerFailure = S_OK;
};

// Allocated once and never destroyed, so the list and its lock are still there for calls made
// while the process shuts down.
DeviceState& Devices() {
    static DeviceState* state = new DeviceState;
    return *state;
}

// Under the device lock.
std::shared_ptr<DeviceRecord> FindDevice(std::u16string_view id) {
    // IDs are compared exactly, with case. The returned pointer shares ownership, so the record
    // stays valid after the lock is released.
    for (auto& device : Devices().devices)
        if (device->id == id) return device;
    return nullptr;
}

class Device final : public ComObject<IMMDevice, IID_IMMDevice> {
public:
    explicit Device(std::shared_ptr<DeviceRecord> record) : record_(std::move(record)) {}

    HRESULT STDMETHODCALLTYPE Activate(REFIID, DWORD, PROPVARIANT*, void** ppInterface) override {
        CountSystemCall();
        if (!ppInterface) return E_POINTER;
        *ppInterface = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD stgmAccess, IPropertyStore** ppProperties) override {
        CountSystemCall();
        if (!ppProperties) return E_POINTER;
        *ppProperties = nullptr;
        if (stgmAccess != STGM_READ && stgmAccess != STGM_WRITE && stgmAccess != STGM_READWRITE) return E_INVALIDARG;
        // The lock covers `openFailure`, which FailOpenPropertyStore may change from another
        // thread. An injected failure is answered first, even for a device that has no store.
        std::lock_guard guard(Devices().lock);
        if (FAILED(record_->openFailure)) return record_->openFailure;
        if (!record_->store) return kNoStore;
        // This reference is the caller's to release; the record keeps its own.
        record_->store->AddRef();
        *ppProperties = record_->store;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* ppstrId) override {
        CountSystemCall();
        if (!ppstrId) return E_POINTER;
        // Room for the terminator as well: an ID of 2 units takes 3 * 2 = 6 bytes. No lock is
        // needed, as the ID never changes.
        size_t bytes = (record_->id.size() + 1) * sizeof(WCHAR);
        *ppstrId = static_cast<LPWSTR>(TaskAlloc(bytes));
        if (!*ppstrId) return E_OUTOFMEMORY;
        std::copy_n(record_->id.c_str(), record_->id.size() + 1, *ppstrId);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetState(DWORD* pdwState) override {
        CountSystemCall();
        if (!pdwState) return E_POINTER;
        *pdwState = DEVICE_STATE_ACTIVE;
        return S_OK;
    }

private:
    std::shared_ptr<DeviceRecord> record_;  // outlives RemoveDevice while the object lives
};

class DeviceEnumerator final : public ComObject<IMMDeviceEnumerator, IID_IMMDeviceEnumerator> {
public:
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection** ppDevices) override {
        CountSystemCall();
        if (!ppDevices) return E_POINTER;
        *ppDevices = nullptr;
        // Listing endpoints and asking for a default one are not implemented; a device is reached
        // by its ID through GetDevice.
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice** ppEndpoint) override {
        CountSystemCall();
        if (!ppEndpoint) return E_POINTER;
        *ppEndpoint = nullptr;
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR pwstrId, IMMDevice** ppDevice) override {
        CountSystemCall();
        if (!ppDevice) return E_POINTER;
        *ppDevice = nullptr;
        if (!pwstrId) return E_POINTER;
        std::lock_guard guard(Devices().lock);
        auto record = FindDevice(pwstrId);
        if (!record) return kNotFound;
        *ppDevice = new Device(std::move(record));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* pClient) override {
        CountSystemCall();
        if (!pClient) return E_POINTER;
        DeviceState& state = Devices();
        std::lock_guard guard(state.lock);
        if (FAILED(state.registerFailure)) return state.registerFailure;
        // A client registered twice is kept once, so a single unregistration removes it. As no
        // reference is held, the client has to unregister before it is destroyed.
        if (std::find(state.clients.begin(), state.clients.end(), pClient) == state.clients.end())
            state.clients.push_back(pClient);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient* pClient) override {
        CountSystemCall();
        if (!pClient) return E_POINTER;
        DeviceState& state = Devices();
        std::lock_guard guard(state.lock);
        auto found = std::find(state.clients.begin(), state.clients.end(), pClient);
        if (found == state.clients.end()) return kNotFound;
        state.clients.erase(found);
        return S_OK;
    }
};

// One per process: the reference of DeviceEnumeratorFactory is never given back.
class DeviceEnumeratorClassObject final : public ComObject<IClassFactory, IID_IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
        CountSystemCall();
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        auto* enumerator = new DeviceEnumerator;
        // On success the count goes from 1 to 2 and the Release below leaves the caller's 1. When
        // the interface is refused, that Release takes it from 1 to 0 and deletes the enumerator.
        HRESULT hr = enumerator->QueryInterface(riid, ppvObject);
        enumerator->Release();
        return hr;
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override {
        CountSystemCall();
        return S_OK;
    }
};

}  // namespace

namespace platform_linux {

IClassFactory* DeviceEnumeratorFactory() {
    static auto* classObject = new DeviceEnumeratorClassObject;
    return classObject;
}

void ResetDevices() {
    DeviceState& state = Devices();
    // Declared before the guard and so destroyed after it: the list's references to the records
    // are dropped once the lock is free. A record that a device object still shares lives on.
    std::vector<std::shared_ptr<DeviceRecord>> removed;
    std::lock_guard guard(state.lock);
    removed.swap(state.devices);
    state.clients.clear();
    state.registerFailure = S_OK;
}

}  // namespace platform_linux

namespace layer {

// A device of the same ID is replaced.
void AddDevice(LPCWSTR deviceId, bool withStore) {
    // The new store's initial reference goes straight to the record, which is built before the
    // lock is taken.
    auto record = std::make_shared<DeviceRecord>(deviceId, withStore ? CreateMemoryStore() : nullptr);
    std::lock_guard guard(Devices().lock);
    auto& devices = Devices().devices;
    // Must come before the push, which moves `record` away while the predicate still reads its ID.
    // Device objects opened earlier keep the old record and its store.
    std::erase_if(devices, [&](const auto& device) { return device->id == record->id; });
    devices.push_back(std::move(record));
}

void RemoveDevice(LPCWSTR deviceId) {
    std::lock_guard guard(Devices().lock);
    std::erase_if(Devices().devices, [&](const auto& device) { return device->id == deviceId; });
}

void FailOpenPropertyStore(LPCWSTR deviceId, HRESULT hr) {
    std::lock_guard guard(Devices().lock);
    // An unknown ID is ignored. The failure belongs to the record, so replacing the device through
    // AddDevice clears it, as does storing a success code.
    if (auto record = FindDevice(deviceId)) record->openFailure = hr;
}

void FailRegisterNotification(HRESULT hr) {
    std::lock_guard guard(Devices().lock);
    Devices().registerFailure = hr;
}

unsigned NotificationClientCount() {
    std::lock_guard guard(Devices().lock);
    return unsigned(Devices().clients.size());
}

// Ignores `openFailure`, so a test can still reach the store while OpenPropertyStore is made to
// fail.
IPropertyStore* DeviceStore(LPCWSTR deviceId) {
    std::lock_guard guard(Devices().lock);
    auto record = FindDevice(deviceId);
    if (!record || !record->store) return nullptr;
    record->store->AddRef();
    return record->store;
}

}  // namespace layer
