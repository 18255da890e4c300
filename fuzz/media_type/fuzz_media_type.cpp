// Arbitrary bytes as two wave formats with their extra bytes: each is offered to
// CreateApoMediaType and, where accepted, read back, compared with the other and negotiated as
// requested and as opposite format.
//
// Input: u16 length of the first format, f32 frame-rate override, the first format's bytes, the
// second format's bytes (the rest).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "apo/apo_media_type.h"
#include "apo/effect_registration.h"
#include "tests/apo/test_apo.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Each format in a heap block of exactly its size, so that a read past it is caught.
IAudioMediaType* Create(const uint8_t* data, size_t size, FLOAT fOverride) {
    std::vector<uint8_t> bytes(data, data + size);
    IAudioMediaType* pMediaType = reinterpret_cast<IAudioMediaType*>(0x10);
    const HRESULT hr = CreateApoMediaType(reinterpret_cast<const WAVEFORMATEX*>(bytes.data()), UINT32(size),
                                          fOverride, &pMediaType);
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

// A suggestion, asked about again against the same opposite, is accepted as it is, unless a
// NaN rate keeps it from ever matching.
void Negotiate(TestApo& apo, IAudioMediaType* pOpposite, IAudioMediaType* pRequested) {
    for (const bool bInput : {true, false}) {
        IAudioMediaType* pSupported = reinterpret_cast<IAudioMediaType*>(0x10);
        const HRESULT hr = bInput ? apo.IsInputFormatSupported(pOpposite, pRequested, &pSupported)
                                  : apo.IsOutputFormatSupported(pOpposite, pRequested, &pSupported);
        Check(hr == S_OK || hr == S_FALSE || hr == APOERR_FORMAT_NOT_SUPPORTED);
        if (hr == S_OK) Check(pSupported == pRequested);
        if (FAILED(hr)) Check(pSupported == nullptr);
        if (pSupported == nullptr) continue;
        if (hr == S_FALSE) {
            UNCOMPRESSEDAUDIOFORMAT suggested;
            Check(pSupported->GetUncompressedAudioFormat(&suggested) == S_OK);
            if (!std::isnan(suggested.fFramesPerSecond)) {
                IAudioMediaType* pAgain = nullptr;
                Check(apo.IsInputFormatSupported(pOpposite, pSupported, &pAgain) == S_OK);
                pAgain->Release();
            }
        }
        pSupported->Release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const size_t sizeA = std::min<size_t>(data[0] | (data[1] << 8), size - 6);
    FLOAT fOverride;
    std::memcpy(&fOverride, data + 2, sizeof(fOverride));
    const uint8_t* pBytesA = data + 6;
    const uint8_t* pBytesB = pBytesA + sizeA;
    const size_t sizeB = size - 6 - sizeA;

    IAudioMediaType* pA = Create(pBytesA, sizeA, fOverride);
    IAudioMediaType* pB = Create(pBytesB, sizeB, 0.0f);
    TestApo apo(&EffectRegistration);
    for (IAudioMediaType* p : {pA, pB}) {
        if (p == nullptr) continue;
        Inspect(p);
        Negotiate(apo, nullptr, p);
    }
    if (pA != nullptr && pB != nullptr) {
        Compare(pA, pB);
        Compare(pB, pA);
        Negotiate(apo, pA, pB);
        Negotiate(apo, pB, pA);
    }
    if (pA != nullptr) Check(pA->Release() == 0);
    if (pB != nullptr) Check(pB->Release() == 0);
    return 0;
}
