/*
 * Leads a client from the enumerator to a device by its ID, and from the device to a property
 * store that records writes. Each step raises the count of a borrowed object, so the client owes a
 * Release, but no count ever frees anything. Enumeration, default lookup, activation and the
 * device's ID are refused with a cleared out pointer.
 */
#include "tests/windows/com/fake_endpoint.h"

#include <cstring>

namespace {

// Shared by classes with a single COM base, where one pointer serves for both IUnknown and the
// wanted interface. A class with several COM bases would need a cast for each.
template <class Interface>
HRESULT AnswerQuery(Interface* self, REFIID wanted, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, wanted)) return E_NOINTERFACE;
    self->AddRef();
    *ppv = self;
    return S_OK;
}

bool SameKey(const PROPERTYKEY& a, const PROPERTYKEY& b) { return IsEqualGUID(a.fmtid, b.fmtid) && a.pid == b.pid; }

}  // namespace

HRESULT FakeStore::QueryInterface(REFIID riid, void** ppv) { return AnswerQuery(this, IID_IPropertyStore, riid, ppv); }

HRESULT FakeStore::GetCount(DWORD* cProps) {
    if (!cProps) return E_POINTER;
    *cProps = endpointGuid.empty() ? 0 : 1;
    return S_OK;
}

HRESULT FakeStore::GetAt(DWORD, PROPERTYKEY*) { return E_NOTIMPL; }

HRESULT FakeStore::GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) {
    if (!pv) return E_POINTER;
    // Done before the lookup, so an unknown key returns S_OK with VT_EMPTY and a failed allocation
    // also leaves a valid variant.
    PropVariantInit(pv);
    if (endpointGuid.empty() || !SameKey(key, PKEY_AudioEndpoint_GUID)) return S_OK;
    // The extra character is the terminator: 38 characters take 39 * 2 = 78 bytes with the 2-byte
    // wchar_t of Windows.
    const size_t bytes = (endpointGuid.size() + 1) * sizeof(wchar_t);
    // PropVariantClear frees a VT_LPWSTR with the COM task allocator, so the text must come from
    // it.
    auto* text = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (!text) return E_OUTOFMEMORY;
    std::memcpy(text, endpointGuid.c_str(), bytes);
    pv->vt = VT_LPWSTR;
    pv->pwszVal = text;
    return S_OK;
}

HRESULT FakeStore::SetValue(REFPROPERTYKEY key, REFPROPVARIANT propvar) {
    StoredValue value{key, propvar.vt, {}, GetTickCount64()};
    // The bytes are copied because the caller owns the blob. Other types are recorded with an
    // empty one.
    if (propvar.vt == VT_BLOB && propvar.blob.pBlobData)
        value.blob.assign(propvar.blob.pBlobData, propvar.blob.pBlobData + propvar.blob.cbSize);
    std::lock_guard<std::mutex> lock(mutex);
    stored.push_back(std::move(value));
    return S_OK;
}

HRESULT FakeStore::Commit() {
    ++commits;
    return S_OK;
}

std::vector<StoredValue> FakeStore::Stored() const {
    // Returns a copy, which the test can walk while other threads go on writing.
    std::lock_guard<std::mutex> lock(mutex);
    return stored;
}

HRESULT FakeDevice::QueryInterface(REFIID riid, void** ppv) { return AnswerQuery(this, IID_IMMDevice, riid, ppv); }

HRESULT FakeDevice::Activate(REFIID, DWORD, PROPVARIANT*, void** ppInterface) {
    if (ppInterface) *ppInterface = nullptr;
    return E_NOINTERFACE;
}

HRESULT FakeDevice::OpenPropertyStore(DWORD stgmAccess, IPropertyStore** ppProperties) {
    if (!ppProperties) return E_POINTER;
    lastAccess = stgmAccess;
    store->AddRef();
    *ppProperties = store;
    return S_OK;
}

HRESULT FakeDevice::GetId(LPWSTR* ppstrId) {
    if (ppstrId) *ppstrId = nullptr;
    return E_NOTIMPL;
}

HRESULT FakeDevice::GetState(DWORD* pdwState) {
    if (!pdwState) return E_POINTER;
    *pdwState = DEVICE_STATE_ACTIVE;
    return S_OK;
}

HRESULT FakeEnumerator::QueryInterface(REFIID riid, void** ppv) {
    return AnswerQuery(this, IID_IMMDeviceEnumerator, riid, ppv);
}

HRESULT FakeEnumerator::EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection** ppDevices) {
    if (ppDevices) *ppDevices = nullptr;
    return E_NOTIMPL;
}

HRESULT FakeEnumerator::GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice** ppEndpoint) {
    if (ppEndpoint) *ppEndpoint = nullptr;
    return E_NOTIMPL;
}

HRESULT FakeEnumerator::GetDevice(LPCWSTR pwstrId, IMMDevice** ppDevice) {
    if (!pwstrId || !ppDevice) return E_POINTER;
    *ppDevice = nullptr;
    // The comparison is exact, including case.
    if (deviceId != pwstrId) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    device->AddRef();
    *ppDevice = device;
    return S_OK;
}

HRESULT FakeEnumerator::RegisterEndpointNotificationCallback(IMMNotificationClient* pClient) {
    if (!pClient) return E_POINTER;
    // Only the number is kept; the client is neither referenced nor called.
    ++clients;
    return S_OK;
}

HRESULT FakeEnumerator::UnregisterEndpointNotificationCallback(IMMNotificationClient* pClient) {
    if (!pClient) return E_POINTER;
    --clients;
    return S_OK;
}
