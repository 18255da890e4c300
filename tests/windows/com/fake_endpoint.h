// The endpoint side of the platform, in the test process: a device enumerator that knows one
// endpoint device, the device, and property stores that record what is written to them.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mmdevice.h"

// One SetValue, as the store saw it.
struct StoredValue {
    PROPERTYKEY key;
    VARTYPE vt;
    std::vector<BYTE> blob;  // the bytes of a VT_BLOB
    ULONGLONG tickMs;        // when it arrived
};

// Answers PKEY_AudioEndpoint_GUID with a text when it was given one; records every SetValue.
// Objects of the test's stack: the reference count is only watched.
class FakeStore final : public IPropertyStore {
public:
    explicit FakeStore(std::wstring endpointGuid = {}) : endpointGuid(std::move(endpointGuid)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* cProps) override;
    HRESULT STDMETHODCALLTYPE GetAt(DWORD iProp, PROPERTYKEY* pkey) override;
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) override;
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT propvar) override;
    HRESULT STDMETHODCALLTYPE Commit() override;

    std::vector<StoredValue> Stored() const;
    unsigned Commits() const { return commits; }
    ULONG References() const { return refs; }

private:
    std::wstring endpointGuid;
    std::atomic<ULONG> refs{1};
    std::atomic<unsigned> commits{0};
    mutable std::mutex mutex;
    std::vector<StoredValue> stored;
};

class FakeDevice final : public IMMDevice {
public:
    explicit FakeDevice(IPropertyStore* store) : store(store) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD dwClsCtx, PROPVARIANT* pActivationParams,
                                       void** ppInterface) override;
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD stgmAccess, IPropertyStore** ppProperties) override;
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* ppstrId) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD* pdwState) override;

    DWORD LastAccess() const { return lastAccess; }
    ULONG References() const { return refs; }

private:
    IPropertyStore* store;
    std::atomic<ULONG> refs{1};
    std::atomic<DWORD> lastAccess{0xFFFFFFFF};
};

// Finds its one device under its ID; counts the notification clients registered with it.
class FakeEnumerator final : public IMMDeviceEnumerator {
public:
    FakeEnumerator(std::wstring deviceId, IMMDevice* device) : deviceId(std::move(deviceId)), device(device) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow dataFlow, DWORD dwStateMask,
                                                 IMMDeviceCollection** ppDevices) override;
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow dataFlow, ERole role, IMMDevice** ppEndpoint) override;
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR pwstrId, IMMDevice** ppDevice) override;
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* pClient) override;
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient* pClient) override;

    int Clients() const { return clients; }
    ULONG References() const { return refs; }

private:
    std::wstring deviceId;
    IMMDevice* device;
    std::atomic<ULONG> refs{1};
    std::atomic<int> clients{0};
};
