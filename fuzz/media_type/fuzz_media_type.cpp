// Arbitrary bytes as two wave formats with their extra bytes: each is offered to
// CreateApoMediaType and, where accepted, read back, compared with the other and negotiated as
// requested and as opposite format, with the base alone and through the effect, whose chained
// inner APO (the tests' fake) answers first as the input scripts it. The effect is then locked on
// connection descriptors made from the input, and unlocked.
//
// Input: the inner APO's script (1 byte), the connection counts (1 byte), the input and the output
// descriptor (3 bytes each), u16 length of the first format, f32 frame-rate override, the first
// format's bytes, the second format's bytes (the rest).
//
// Script: bits 0-1 the format queries' answer (S_OK, S_FALSE, APOERR_FORMAT_NOT_SUPPORTED,
// E_FAIL); bits 2-3 their suggestion (none, the first format, the second, none); bits 4-5 the
// lock's answer (S_OK, S_FALSE, E_FAIL, APOERR_INVALID_CONNECTION_FORMAT); bit 6 no inner APO;
// bit 7 no engine module.
// Counts: low nibble inputs, high nibble outputs; 0 to 2 descriptors, or 3 for one without an
// array. Descriptor: bits 0-1 the format (first, second, none, first); bit 2 a wrong signature;
// bits 3-4 the buffer (none, its own, the other side's, inside the other side's); bits 5-6 the
// buffer type; then u16 maximum frame count.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "apo/apo_media_type.h"
#include "apo/com_objects.h"
#include "apo/effect_registration.h"
#include "effect/crovuvivaza.h"
#include "platform/controls.h"
#include "tests/apo/test_apo.h"
#include "tests/fakes/fake_engine.h"
#include "tests/fakes/fake_inner_apo.h"

namespace {

constexpr size_t kHeaderBytes = 8;
constexpr const WCHAR* kEndpointGuid = WSTR("{3F1C2A44-7B21-4C9E-9D3A-0E5B6C7D8E9F}");
constexpr const WCHAR* kEndpointId = WSTR("{0.0.1.00000000}.{3F1C2A44-7B21-4C9E-9D3A-0E5B6C7D8E9F}");

void Check(bool condition) {
    if (!condition) std::abort();
}

// Each format in a heap block of exactly its size, so that a read past it is caught.
IAudioMediaType* Create(const uint8_t* data, size_t size, FLOAT fOverride) {
    std::vector<uint8_t> bytes(data, data + size);
    IAudioMediaType* pMediaType = reinterpret_cast<IAudioMediaType*>(0x10);
    const HRESULT hr = CreateApoMediaType(reinterpret_cast<const WAVEFORMATEX*>(bytes.data()), UINT32(size), fOverride,
                                          &pMediaType);
    Check(hr == S_OK || hr == E_INVALIDARG);
    Check((hr == S_OK) == (pMediaType != nullptr));
    return pMediaType;
}

void Inspect(IAudioMediaType* pMediaType) {
    UNCOMPRESSEDAUDIOFORMAT format;
    Check(pMediaType->GetUncompressedAudioFormat(&format) == S_OK);
    BOOL bCompressed;
    Check(pMediaType->IsCompressedFormat(&bCompressed) == S_OK);
    DWORD dwFlags;
    Check(pMediaType->IsEqual(pMediaType, &dwFlags) == S_OK && dwFlags == 0xE);
}

void Compare(IAudioMediaType* pA, IAudioMediaType* pB) {
    DWORD dwFlags = 0;
    const HRESULT hr = pA->IsEqual(pB, &dwFlags);
    Check(hr == S_OK || hr == S_FALSE);
    Check((hr == S_OK) == (dwFlags == 0xE));
}

HRESULT Ask(IAudioProcessingObject& apo, bool bInput, IAudioMediaType* pOpposite, IAudioMediaType* pRequested,
            IAudioMediaType** ppSupported) {
    return bInput ? apo.IsInputFormatSupported(pOpposite, pRequested, ppSupported)
                  : apo.IsOutputFormatSupported(pOpposite, pRequested, ppSupported);
}

// `refusal`, when it is a failure, is the inner APO's answer and so the effect's. Otherwise a
// suggestion, asked about again against the same opposite, is accepted as it is, unless a NaN
// rate keeps it from ever matching.
void Negotiate(IAudioProcessingObject& apo, HRESULT refusal, IAudioMediaType* pOpposite, IAudioMediaType* pRequested) {
    for (const bool bInput : {true, false}) {
        IAudioMediaType* pSupported = reinterpret_cast<IAudioMediaType*>(0x10);
        const HRESULT hr = Ask(apo, bInput, pOpposite, pRequested, &pSupported);
        if (FAILED(refusal)) {
            Check(hr == refusal && pSupported == nullptr);
            continue;
        }
        Check(hr == S_OK || hr == S_FALSE || hr == APOERR_FORMAT_NOT_SUPPORTED);
        if (hr == S_OK) Check(pSupported == pRequested);
        if (FAILED(hr)) Check(pSupported == nullptr);
        if (pSupported == nullptr) continue;
        if (hr == S_FALSE) {
            UNCOMPRESSEDAUDIOFORMAT suggested;
            Check(pSupported->GetUncompressedAudioFormat(&suggested) == S_OK);
            if (!std::isnan(suggested.fFramesPerSecond)) {
                IAudioMediaType* pAgain = nullptr;
                Check(Ask(apo, bInput, pOpposite, pSupported, &pAgain) == S_OK);
                pAgain->Release();
            }
        }
        pSupported->Release();
    }
}

// Both formats negotiated alone and against each other.
void NegotiateAll(IAudioProcessingObject& apo, HRESULT refusal, IAudioMediaType* pA, IAudioMediaType* pB) {
    for (IAudioMediaType* p : {pA, pB})
        if (p != nullptr) Negotiate(apo, refusal, nullptr, p);
    if (pA != nullptr && pB != nullptr) {
        Negotiate(apo, refusal, pA, pB);
        Negotiate(apo, refusal, pB, pA);
    }
}

HRESULT QueryAnswer(uint8_t script) {
    static constexpr HRESULT answers[] = {S_OK, S_FALSE, APOERR_FORMAT_NOT_SUPPORTED, E_FAIL};
    return answers[script & 3];
}

HRESULT LockAnswer(uint8_t script) {
    static constexpr HRESULT answers[] = {S_OK, S_FALSE, E_FAIL, APOERR_INVALID_CONNECTION_FORMAT};
    return answers[(script >> 4) & 3];
}

// One side's descriptors: never dereferenced through their buffers, which are only addresses.
struct Side {
    APO_CONNECTION_DESCRIPTOR descriptors[2];
    APO_CONNECTION_DESCRIPTOR* pointers[2] = {&descriptors[0], &descriptors[1]};
    UINT32 count;
    APO_CONNECTION_DESCRIPTOR** array;
};

void MakeSide(Side& side, uint8_t countBits, const uint8_t* bytes, UINT_PTR own, UINT_PTR other, IAudioMediaType* pA,
              IAudioMediaType* pB) {
    IAudioMediaType* const formats[] = {pA, pB, nullptr, pA};
    const UINT_PTR buffers[] = {0, own, other, other + 64};
    APO_CONNECTION_DESCRIPTOR& d = side.descriptors[0];
    d.Type = APO_CONNECTION_BUFFER_TYPE((bytes[0] >> 5) & 3);
    d.pBuffer = buffers[(bytes[0] >> 3) & 3];
    d.u32MaxFrameCount = UINT32(bytes[1] | bytes[2] << 8);
    d.pFormat = formats[bytes[0] & 3];
    d.u32Signature = (bytes[0] & 4) ? 0 : APO_CONNECTION_DESCRIPTOR_SIGNATURE;
    side.descriptors[1] = d;
    side.count = countBits == 3 ? 1 : countBits;
    side.array = countBits == 3 ? nullptr : side.pointers;
}

// A granted lock refuses a second one until the unlock; a refused lock leaves nothing locked.
void LockAndUnlock(IAudioProcessingObjectConfiguration& config, Side& in, Side& out) {
    const HRESULT hr = config.LockForProcess(in.count, in.array, out.count, out.array);
    const bool bLocked = SUCCEEDED(hr);
    if (bLocked) Check(config.LockForProcess(in.count, in.array, out.count, out.array) == APOERR_APO_LOCKED);
    Check(config.UnlockForProcess() == (bLocked ? S_OK : APOERR_ALREADY_UNLOCKED));
}

// The layer and the fakes as a fresh effect test finds them, before anything is made.
void ResetWorld() {
    layer::Reset();
    layer::UseManualClock();
    fake::ResetEngine();
    fake::ResetInnerApo();
}

// The engine module and inner APO as the script says, the endpoint device, and the
// system-effects store that names it.
IPropertyStore* SetUpEndpoint(uint8_t script, IAudioMediaType* pA, IAudioMediaType* pB) {
    // Absent rather than left out: the loader would load the real engine module from the search
    // path, and its unload would take the fuzzer's counters for it along.
    fake::InstallEngineModule((script & 0x80) ? fake::EngineModule::Absent : fake::EngineModule::WithExport);
    if (!(script & 0x40)) {
        fake::InnerApoScript inner;
        inner.formatQuery = QueryAnswer(script);
        IAudioMediaType* const suggestions[] = {nullptr, pA, pB, nullptr};
        inner.suggestion = suggestions[(script >> 2) & 3];
        inner.lockForProcess = LockAnswer(script);
        fake::InstallInnerApo(inner);
    }
    layer::AddDevice(kEndpointId);
    IPropertyStore* pStore = layer::CreateMemoryStore();
    PROPVARIANT guid{};
    guid.vt = VT_LPWSTR;
    guid.pwszVal = const_cast<LPWSTR>(kEndpointGuid);
    Check(pStore->SetValue(PKEY_AudioEndpoint_GUID, guid) == S_OK);
    return pStore;
}

void ThroughEffect(const uint8_t* header, IPropertyStore* pStore, IAudioMediaType* pA, IAudioMediaType* pB) {
    IAudioProcessingObject* pApo = nullptr;
    Check(CPlainObject<CROVUVIVAZA>::CreateInstance(IID_IAudioProcessingObject, reinterpret_cast<void**>(&pApo)) ==
          S_OK);
    APOInitSystemEffects record;
    std::memset(&record, 0, sizeof(record));
    record.APOInit.cbSize = sizeof(record);
    record.APOInit.clsid = CLSID_CROVUVIVAZA;
    record.pAPOSystemEffectsProperties = pStore;
    Check(pApo->Initialize(sizeof(record), reinterpret_cast<BYTE*>(&record)) == S_OK);

    const bool bInner = !(header[0] & 0x40);
    NegotiateAll(*pApo, bInner && FAILED(QueryAnswer(header[0])) ? QueryAnswer(header[0]) : S_OK, pA, pB);

    constexpr UINT_PTR kInputBuffer = 0x10000000, kOutputBuffer = 0x20000000;
    Side in, out;
    MakeSide(in, header[1] & 3, header + 2, kInputBuffer, kOutputBuffer, pA, pB);
    MakeSide(out, (header[1] >> 4) & 3, header + 5, kOutputBuffer, kInputBuffer, pA, pB);
    IAudioProcessingObjectConfiguration* pConfig = nullptr;
    Check(pApo->QueryInterface(IID_IAudioProcessingObjectConfiguration, reinterpret_cast<void**>(&pConfig)) == S_OK);
    LockAndUnlock(*pConfig, in, out);
    pConfig->Release();
    Check(pApo->Release() == 0);
    Check(fake::LiveInnerApos() == 0 && fake::LiveEngineObjects() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeaderBytes + 6) return 0;
    const uint8_t* header = data;
    data += kHeaderBytes;
    size -= kHeaderBytes;
    const size_t sizeA = std::min<size_t>(data[0] | (data[1] << 8), size - 6);
    FLOAT fOverride;
    std::memcpy(&fOverride, data + 2, sizeof(fOverride));
    const uint8_t* pBytesA = data + 6;
    const uint8_t* pBytesB = pBytesA + sizeA;
    const size_t sizeB = size - 6 - sizeA;

    ResetWorld();
    IAudioMediaType* pA = Create(pBytesA, sizeA, fOverride);
    IAudioMediaType* pB = Create(pBytesB, sizeB, 0.0f);
    for (IAudioMediaType* p : {pA, pB})
        if (p != nullptr) Inspect(p);
    if (pA != nullptr && pB != nullptr) {
        Compare(pA, pB);
        Compare(pB, pA);
    }
    TestApo base(&EffectRegistration);
    NegotiateAll(base, S_OK, pA, pB);

    IPropertyStore* pStore = SetUpEndpoint(header[0], pA, pB);
    ThroughEffect(header, pStore, pA, pB);
    pStore->Release();

    if (pA != nullptr) Check(pA->Release() == 0);
    if (pB != nullptr) Check(pB->Release() == 0);
    return 0;
}
