// The stand-in MMDeviceEnumerator: devices by ID, their stores and the notification clients.
#include "layer_test.h"

namespace {

// The hex letters are lower case, which the failure test relies on when it asks for the same ID in
// upper case.
constexpr const char16_t* kDeviceId = u"{0.0.1.00000000}.{3d6f7e02-1111-4c3a-9d0e-5f4b0c2a8e11}";

// Gives each test one device, which has a property store, and an enumerator obtained through
// CoCreateInstance like any other COM object.
class DeviceTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        layer::AddDevice(kDeviceId);
        ASSERT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                   reinterpret_cast<void**>(&enumerator)),
                  S_OK);
    }
    void TearDown() override {
        // The fixture owns this reference and returns it before the base class tears the layer
        // down.
        enumerator->Release();
        LayerTest::TearDown();
    }
    // The caller owns the returned device and must release it. A failed lookup is reported with
    // EXPECT, because ASSERT cannot be used in a function that returns a value, so the result may
    // be null.
    IMMDevice* Device(const char16_t* id = kDeviceId) {
        IMMDevice* device = nullptr;
        EXPECT_EQ(enumerator->GetDevice(id, &device), S_OK);
        return device;
    }
    IMMDeviceEnumerator* enumerator = nullptr;
};

TEST_F(DeviceTest, GetDeviceFindsTheExactId) {
    IMMDevice* device = Device();
    ASSERT_NE(device, nullptr);
    LPWSTR id = nullptr;
    ASSERT_EQ(device->GetId(&id), S_OK);
    EXPECT_EQ(std::u16string(id), kDeviceId);
    // The ID is a copy in task memory that belongs to the caller.
    CoTaskMemFree(id);
    DWORD state = 0;
    EXPECT_EQ(device->GetState(&state), S_OK);
    EXPECT_EQ(state, DEVICE_STATE_ACTIVE);
    device->Release();
}

TEST_F(DeviceTest, GetDeviceFailures) {
    struct Case {
        const char16_t* id;
        bool out;
        HRESULT hr;
    };
    // The first ID differs from the registered one in letter case alone, so the lookup is
    // case-sensitive. An empty ID is merely not found, while a null ID or a null output is a
    // caller error with a different code.
    for (const Case& c :
         {Case{u"{0.0.1.00000000}.{3D6F7E02-1111-4C3A-9D0E-5F4B0C2A8E11}", true, HRESULT(0x80070490u)},
          Case{u"", true, HRESULT(0x80070490u)}, Case{nullptr, true, E_POINTER}, Case{kDeviceId, false, E_POINTER}}) {
        // A non-null marker that is never dereferenced. It lets the check below see that the
        // failing call wrote null.
        IMMDevice* device = reinterpret_cast<IMMDevice*>(this);
        EXPECT_EQ(enumerator->GetDevice(c.id, c.out ? &device : nullptr), c.hr);
        if (c.out) {
            EXPECT_EQ(device, nullptr);
        }
    }
}

// The opened store is the device's own: what is set through it is there for every reader.
TEST_F(DeviceTest, OpenPropertyStoreGivesTheDevicesStoreWithAReference) {
    IMMDevice* device = Device();
    IPropertyStore* opened = nullptr;
    ASSERT_EQ(device->OpenPropertyStore(STGM_READWRITE, &opened), S_OK);
    // The store is used after its device object is released, so an opened store does not depend on
    // that object.
    device->Release();
    IPropertyStore* own = layer::DeviceStore(kDeviceId);
    EXPECT_EQ(opened, own);
    // DeviceStore hands out a reference as well, which has to be returned separately from the
    // opened one.
    own->Release();

    // Removal takes the device away from the layer while the opened store is still in use.
    layer::RemoveDevice(kDeviceId);
    PROPVARIANT value{};
    value.vt = VT_UI4;
    value.ulVal = 3;
    EXPECT_EQ(opened->SetValue(PKEY_AudioEndpoint_GUID, value), S_OK);  // still alive on our reference
    opened->Release();
}

TEST_F(DeviceTest, OpenPropertyStoreFailures) {
    // The second argument adds this device without a property store, so opening one fails and
    // DeviceStore gives null.
    layer::AddDevice(u"bare", false);
    layer::AddDevice(u"locked");
    layer::FailOpenPropertyStore(u"locked", E_ACCESSDENIED);
    struct Case {
        const char16_t* id;
        DWORD access;
        HRESULT hr;
    };
    // Each row has one cause of failure: no store, an injected code, and an access value that the
    // layer refuses although the device has a store.
    for (const Case& c : {Case{u"bare", STGM_READ, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
                          Case{u"locked", STGM_READWRITE, E_ACCESSDENIED}, Case{kDeviceId, 0x1000, E_INVALIDARG}}) {
        IMMDevice* device = Device(c.id);
        IPropertyStore* store = reinterpret_cast<IPropertyStore*>(this);
        EXPECT_EQ(device->OpenPropertyStore(c.access, &store), c.hr);
        EXPECT_EQ(store, nullptr);
        device->Release();
    }
    EXPECT_EQ(layer::DeviceStore(u"bare"), nullptr);
    // S_OK lifts the injected failure for this device, and the same store then opens normally.
    layer::FailOpenPropertyStore(u"locked", S_OK);
    IMMDevice* device = Device(u"locked");
    IPropertyStore* store = nullptr;
    EXPECT_EQ(device->OpenPropertyStore(STGM_READ, &store), S_OK);
    store->Release();
    device->Release();
}

// A client that counts what the enumerator does with it.
class CountingClient : public IMMNotificationClient {
public:
    // Refuses every interface, so a registration that succeeds cannot have depended on querying
    // the client.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }
    // Stands for the test's own hold. The count has to stay at 1 through registration and removal.
    ULONG references = 1;
};

// Since the enumerator takes no reference, nothing but the caller keeps the client alive, and it
// has to be unregistered before it is destroyed.
TEST_F(DeviceTest, RegistrationKeepsTheClientWithoutAReference) {
    CountingClient client;
    ASSERT_EQ(enumerator->RegisterEndpointNotificationCallback(&client), S_OK);
    EXPECT_EQ(client.references, 1u);
    EXPECT_EQ(layer::NotificationClientCount(), 1u);
    EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&client), S_OK);
    EXPECT_EQ(layer::NotificationClientCount(), 0u);
    // A second removal finds nothing and gives the same code as a lookup of an unknown device.
    EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&client), HRESULT(0x80070490u));
    EXPECT_EQ(client.references, 1u);
    EXPECT_EQ(enumerator->RegisterEndpointNotificationCallback(nullptr), E_POINTER);
    EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(nullptr), E_POINTER);
}

TEST_F(DeviceTest, RegistrationFailsWithTheInjectedCode) {
    CountingClient client;
    layer::FailRegisterNotification(E_OUTOFMEMORY);
    EXPECT_EQ(enumerator->RegisterEndpointNotificationCallback(&client), E_OUTOFMEMORY);
    // A refused registration must leave no entry behind.
    EXPECT_EQ(layer::NotificationClientCount(), 0u);
    layer::FailRegisterNotification(S_OK);
    EXPECT_EQ(enumerator->RegisterEndpointNotificationCallback(&client), S_OK);
    // The reset drops the registration without an unregister call, while the client, a local
    // object, still exists.
    layer::Reset();
    EXPECT_EQ(layer::NotificationClientCount(), 0u);
}

TEST_F(DeviceTest, EnumeratorCreationCanBeMadeToFail) {
    layer::FailCoCreateInstance(CLSID_MMDeviceEnumerator, E_OUTOFMEMORY);
    void* other = &other;
    EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator, &other),
              E_OUTOFMEMORY);
    EXPECT_EQ(other, nullptr);
    // The enumerator does not support this interface, yet the injected code is returned, so the
    // failure is decided before the interface is looked at. After the reset the same request gives
    // E_NOINTERFACE.
    EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDevice, &other), E_OUTOFMEMORY);
    layer::Reset();
    ASSERT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IUnknown, &other), S_OK);
    static_cast<IUnknown*>(other)->Release();
    EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDevice, &other), E_NOINTERFACE);
}

// The enumerator from SetUp outlives the reset and sees the emptied device list, and TearDown can
// still release it.
TEST_F(DeviceTest, ResetRemovesTheDevices) {
    layer::Reset();
    IMMDevice* device = nullptr;
    EXPECT_EQ(enumerator->GetDevice(kDeviceId, &device), HRESULT(0x80070490u));
    EXPECT_EQ(layer::DeviceStore(kDeviceId), nullptr);
}

}  // namespace
