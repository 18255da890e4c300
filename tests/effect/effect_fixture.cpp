/*
 * Prepares the simulated platform for each test and drives effect objects through their COM
 * interfaces. SetUp resets the layer and the fakes, then adds an endpoint device and a
 * system-effects store carrying that endpoint's GUID. A test creates an Effect, initializes it
 * with a store, locks it to a float format and passes it the buffers of a Connections, while a
 * SpectrumLog can collect what a store receives. Effects must be gone before TearDown, which
 * checks the live count.
 */
#include "tests/effect/effect_fixture.h"

#include <cstring>

#include "apo/apo_media_type.h"
#include "apo/com_objects.h"

// The result is the count after the pair, so the probe's own reference is not in it. It holds for
// the moment only if other threads use the object too.
ULONG RefCountOf(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

PROPVARIANT StringValue(const WCHAR* text) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    PROPVARIANT value;
    std::memset(&value, 0, sizeof(value));
    value.vt = VT_LPWSTR;
    // PropVariantClear frees a VT_LPWSTR with CoTaskMemFree, so the text has to come from
    // CoTaskMemAlloc. The extra unit is the terminating null: "ab" takes 3 WCHARs.
    value.pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc((length + 1) * sizeof(WCHAR)));
    std::memcpy(value.pwszVal, text, (length + 1) * sizeof(WCHAR));
    return value;
}

// The observer captures `this`, so the log must stay at its address until the destructor removes
// the observer. The added reference keeps the store alive until then.
SpectrumLog::SpectrumLog(IPropertyStore* store) : store(store) {
    store->AddRef();
    layer::ObserveStore(store, [this](const PROPERTYKEY& key, const PROPVARIANT& value) {
        if (!(key.fmtid == PKEY_SpectrumData.fmtid && key.pid == PKEY_SpectrumData.pid)) return;
        // A failed assertion returns from the lambda, so the blob members are not read from a
        // value of another type.
        ASSERT_EQ(value.vt, VT_BLOB);
        const BYTE* p = value.blob.pBlobData;
        // Records can arrive on a different thread from the one that reads them. The bytes are
        // copied, since the value belongs to the caller.
        std::lock_guard<std::mutex> guard(mutex);
        records.emplace_back(p, p + value.blob.cbSize);
    });
}

SpectrumLog::~SpectrumLog() {
    // The observer goes before the mutex and the records are destroyed; otherwise a later write to
    // the store would call into a dead log.
    layer::ObserveStore(store, nullptr);
    store->Release();
}

std::vector<std::vector<BYTE>> SpectrumLog::Records() const {
    std::lock_guard<std::mutex> guard(mutex);
    return records;
}

size_t SpectrumLog::Count() const {
    std::lock_guard<std::mutex> guard(mutex);
    return records.size();
}

bool IsZeroRecord(const std::vector<BYTE>& record) {
    // The size is checked first, so an empty or truncated record does not count as zero.
    if (record.size() != sizeof(SpectrumRecord)) return false;
    for (BYTE b : record)
        if (b != 0) return false;
    return true;
}

Effect::Effect() {
    HRESULT hr = CPlainObject<CROVUVIVAZA, CountInstances>::CreateInstance(IID_IUnknown,
                                                                           reinterpret_cast<void**>(&unknown));
    EXPECT_EQ(hr, S_OK);
    // Borrowed: the test's one reference is `unknown`.
    unknown->QueryInterface(IID_IAudioProcessingObject, reinterpret_cast<void**>(&apo));
    unknown->QueryInterface(IID_IAudioProcessingObjectRT, reinterpret_cast<void**>(&rt));
    unknown->QueryInterface(IID_IAudioProcessingObjectConfiguration, reinterpret_cast<void**>(&config));
    unknown->QueryInterface(IID_IMMNotificationClient, reinterpret_cast<void**>(&notifications));
    apo->Release();
    rt->Release();
    config->Release();
    notifications->Release();
}

Effect::~Effect() { Release(); }

// May be called again, as the destructor does after an explicit release. The interface pointers
// hold no references of their own and could dangle once `unknown` is released, so they are cleared
// with it.
void Effect::Release() {
    if (unknown != nullptr) unknown->Release();
    unknown = nullptr;
    apo = nullptr;
    rt = nullptr;
    config = nullptr;
    notifications = nullptr;
}

HRESULT Effect::Initialize(IPropertyStore* store) {
    APOInitSystemEffects record;
    std::memset(&record, 0, sizeof(record));
    record.APOInit.cbSize = sizeof(record);
    record.APOInit.clsid = CLSID_CROVUVIVAZA;
    record.pAPOSystemEffectsProperties = store;
    return apo->Initialize(sizeof(record), reinterpret_cast<BYTE*>(&record));
}

HRESULT Effect::Lock(UINT32 channels, FLOAT rate) {
    UNCOMPRESSEDAUDIOFORMAT format{KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, channels, 4, 32, rate, 0};
    IAudioMediaType* pFormat = nullptr;
    EXPECT_EQ(CreateApoMediaTypeFromUncompressed(&format, &pFormat), S_OK);
    APO_CONNECTION_DESCRIPTOR input{APO_CONNECTION_BUFFER_TYPE_EXTERNAL, 0, 480, pFormat,
                                    APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    // Both descriptors point to the same format object, which has one reference; it is released
    // once, after LockForProcess returns.
    APO_CONNECTION_DESCRIPTOR output = input;
    APO_CONNECTION_DESCRIPTOR* inputs[] = {&input};
    APO_CONNECTION_DESCRIPTOR* outputs[] = {&output};
    const HRESULT hr = config->LockForProcess(1, inputs, 1, outputs);
    pFormat->Release();
    return hr;
}

Connections::Connections(UINT32 frames, APO_BUFFER_FLAGS flags, size_t spareSamples)
    : in(frames * 2 + spareSamples), out(frames * 2 + spareSamples, kSentinel) {
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i + 1);
    inConnection = {reinterpret_cast<UINT_PTR>(in.data()), frames, flags, 0};
    // Starts with a frame count and flag of its own, so a test that passes other values in can
    // tell whether APOProcess filled in the output connection.
    outConnection = {reinterpret_cast<UINT_PTR>(out.data()), 3, BUFFER_INVALID, 0};
}

void EffectTest::SetUp() {
    layer::Reset();
    fake::ResetEngine();
    fake::ResetInnerApo();
    // Starting from zero keeps an effect leaked by one test from failing the ones after it.
    CountInstances::live = 0;
    fake::InstallEngineModule(fake::EngineModule::WithExport);
    fake::InstallInnerApo();
    layer::AddDevice(kEndpointId);
    endpointStore = layer::DeviceStore(kEndpointId);
    systemEffectsStore = layer::CreateMemoryStore();
    PROPVARIANT guid = StringValue(kEndpointGuid);
    systemEffectsStore->SetValue(PKEY_AudioEndpoint_GUID, guid);
    PropVariantClear(&guid);
}

void EffectTest::TearDown() {
    EXPECT_EQ(CountInstances::live, 0) << "an effect object outlived its test";
    systemEffectsStore->Release();
    endpointStore->Release();
    fake::ResetEngine();
    fake::UninstallInnerApo();
    fake::ResetInnerApo();
    layer::Reset();
}

// Advances one period at a time and waits for the thread to be waiting again before the next step,
// so no period begins while the previous pass is running. A failed assertion leaves this function
// only; the calling test goes on.
void EffectTest::RunPasses(int n) {
    for (int i = 0; i < n; ++i) {
        layer::AdvanceClock(kAnalysisPeriodMs);
        ASSERT_TRUE(layer::AwaitTimedWaiters(1, 10000)) << "the analysis thread did not wait again";
    }
}
