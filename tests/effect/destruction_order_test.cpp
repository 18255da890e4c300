// The destructor's order: the notification client unregistered, the engine object ended before
// its module is unloaded, then the three inner APO references, the enumerator and the two stores.
#include <cstring>
#include <string>
#include <vector>

#include "tests/effect/effect_fixture.h"
#include "tests/fakes/release_log.h"

namespace {

// The endpoint side, served in place of the layer's enumerator: each object notes its releases
// in the release log under its name. Objects of the test: their counts are only watched.
class NotingStore final : public IPropertyStore {
public:
    // Both pointers are kept as given, so the texts must outlive the store; string literals and
    // kEndpointGuid do.
    NotingStore(const char* name, const WCHAR* endpointGuid) : name(name), endpointGuid(endpointGuid) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // Each call is noted, including those that balance a reference taken during Initialize. The
    // fixed answer of 1 never reports the object as gone, and nothing is deleted, because the
    // store is a member of the fixture.
    ULONG STDMETHODCALLTYPE Release() override {
        fake::NoteRelease(name);
        return 1;
    }
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* cProps) override {
        *cProps = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    // Only PKEY_AudioEndpoint_GUID, and only on the store that was given the text.
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) override {
        // A zeroed PROPVARIANT is VT_EMPTY, so a key without a value is answered with S_OK and an
        // empty value rather than with an error.
        std::memset(pv, 0, sizeof(*pv));
        if (endpointGuid == nullptr || !(key.fmtid == PKEY_AudioEndpoint_GUID.fmtid)) return S_OK;
        *pv = StringValue(endpointGuid);
        // The string was allocated for this one answer, and the caller frees it with
        // PropVariantClear.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Commit() override { return S_OK; }

private:
    const char* name;
    const WCHAR* endpointGuid;
};

class NotingDevice final : public IMMDevice {
public:
    explicit NotingDevice(IPropertyStore* store) : store(store) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // The expected list has no "device" entry, so a device reference held until the destructor
    // would appear there as an extra name and fail the test.
    ULONG STDMETHODCALLTYPE Release() override {
        fake::NoteRelease("device");
        return 1;
    }
    HRESULT STDMETHODCALLTYPE Activate(REFIID, DWORD, PROPVARIANT*, void** ppInterface) override {
        *ppInterface = nullptr;
        return E_NOINTERFACE;
    }
    // The store goes out without an AddRef, since its count is fixed anyway; the caller's matching
    // Release still reaches the log.
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** ppProperties) override {
        *ppProperties = store;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* ppstrId) override {
        *ppstrId = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* pdwState) override {
        *pdwState = DEVICE_STATE_ACTIVE;
        return S_OK;
    }

private:
    IPropertyStore* store;
};

// Knows every ID as its one device.
class NotingEnumerator final : public IMMDeviceEnumerator, public IClassFactory {
public:
    explicit NotingEnumerator(IMMDevice* device) : device(device) {}

    // The object has two COM bases, each with its own vtable pointer, so the cast must select the
    // base that was asked for. Other IDs, IID_IUnknown among them, get a null pointer and
    // E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IMMDeviceEnumerator) *ppv = static_cast<IMMDeviceEnumerator*>(this);
        if (riid == IID_IClassFactory) *ppv = static_cast<IClassFactory*>(this);
        return *ppv != nullptr ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // One override serves both bases, so a release through the class factory pointer is noted
    // under this same name.
    ULONG STDMETHODCALLTYPE Release() override {
        fake::NoteRelease("device enumerator");
        return 1;
    }
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection** ppDevices) override {
        *ppDevices = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice** ppEndpoint) override {
        *ppEndpoint = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice** ppDevice) override {
        *ppDevice = device;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient*) override { return S_OK; }
    // Nothing is released here; the note gives unregistering its place in the same sequence as the
    // releases, so one list can check the order of both.
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient*) override {
        fake::NoteRelease("notification client");
        return S_OK;
    }
    // The factory hands out itself instead of a new object, so whoever creates an enumerator gets
    // the one whose calls are logged. The outer object is ignored.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
        return QueryInterface(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    IMMDevice* device;
};

class DestructionOrderTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        // The base SetUp comes first because it resets the layer, and the factory has to be
        // registered in the layer that the test then uses.
        layer::RegisterClassFactory(CLSID_MMDeviceEnumerator, static_cast<IClassFactory*>(&enumerator));
    }

    // The order of declaration follows the pointers: the device takes the endpoint store's address
    // and the enumerator the device's. Only the first store has the GUID text; the endpoint store
    // answers that key with an empty value. As fixture members, all four outlive the effect
    // created in the test body.
    NotingStore systemEffects{"system-effects store", kEndpointGuid};
    NotingStore endpoint{"endpoint store", nullptr};
    NotingDevice device{&endpoint};
    NotingEnumerator enumerator{&device};
};

TEST_F(DestructionOrderTest, ReleasesInTheDestructorsOrder) {
    Effect effect;
    ASSERT_EQ(effect.Initialize(&systemEffects), S_OK);
    // Initialize may release references of its own on these objects; clearing the log leaves only
    // what the destruction adds.
    fake::ResetReleases();
    // Dropping the test's reference here, and not at the end of the scope, lets the destructor run
    // before the log is read. The later ~Effect finds a null pointer and does nothing.
    effect.Release();

    // The whole list is compared, so a missing, repeated or additional release fails as surely as
    // a swapped pair.
    EXPECT_EQ(fake::Releases(),
              (std::vector<std::string>{"notification client", "engine object", "engine module", "inner APO",
                                        "inner APO RT", "inner APO configuration", "device enumerator",
                                        "system-effects store", "endpoint store"}));
    // The log proves that the releases were called; this proves that they were enough to end the
    // inner APO.
    EXPECT_EQ(fake::LiveInnerApos(), 0);
}

}  // namespace
