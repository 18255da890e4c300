/*
 * Holds a private copy of one wave format in a reference-counted COM object and answers format
 * queries from it. CreateApoMediaType builds the object, lets SetWaveFormat validate and copy the
 * caller's bytes, then adds the frame rate override and takes the first reference. The query
 * methods read pWaveFormat without a null test, so an object may be handed out only after
 * SetWaveFormat has succeeded. Comparison works on temporary header copies, which leaves both
 * formats untouched.
 */
#include "apo/apo_media_type.h"

#include <cstring>
#include <new>

#include "apo/wave_format.h"
#include "platform/com.h"

namespace {

constexpr UINT32 cbHeader = sizeof(WAVEFORMATEX);

// A PCM format is kept as its bare header; every other one with its extra bytes.
UINT32 StoredLength(const WAVEFORMATEX* pFormat) {
    // An extensible format with cbSize 22 takes 18 + 22 = 40 bytes; a PCM one takes 18 whatever
    // its cbSize says.
    return pFormat->wFormatTag == WAVE_FORMAT_PCM ? cbHeader : cbHeader + pFormat->cbSize;
}

// The caller must know that the format reaches as far as a SubFormat, as nothing is checked here.
// Copying the bytes out avoids any alignment demand on the source.
GUID SubFormatOf(const WAVEFORMATEX* pFormat) {
    GUID subFormat;
    std::memcpy(&subFormat, reinterpret_cast<const BYTE*>(pFormat) + offsetof(WAVEFORMATEXTENSIBLE, SubFormat),
                sizeof(subFormat));
    return subFormat;
}

bool IsUncompressedSubFormat(const GUID& subFormat) {
    return IsEqualGUID(subFormat, KSDATAFORMAT_SUBTYPE_PCM) || IsEqualGUID(subFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
}

// A key field of 0 in `keys` is a wildcard: it and the fields derived from it are cleared in
// `target`.
void ClearWildcards(const WAVEFORMATEX& keys, WAVEFORMATEX& target) {
    // Block size and byte rate both scale with the channel count, so they could not match once it
    // is open: 2 channels of 16 bits at 48000 Hz give 4 and 192000.
    if (keys.nChannels == 0) {
        target.nChannels = 0;
        target.nAvgBytesPerSec = 0;
        target.nBlockAlign = 0;
    }
    if (keys.nSamplesPerSec == 0) {
        target.nSamplesPerSec = 0;
        target.nAvgBytesPerSec = 0;
    }
    if (keys.wBitsPerSample == 0) {
        target.wBitsPerSample = 0;
        target.nBlockAlign = 0;
    }
    if (keys.wFormatTag == 0) target.wFormatTag = 0;
}

}  // namespace

CApoMediaType::CApoMediaType() : bCompressed(FALSE), pWaveFormat(nullptr), fFrameRateOverride(0.0f) {}

// CoTaskMemFree accepts null, so an object whose SetWaveFormat failed can be destroyed as well.
CApoMediaType::~CApoMediaType() { CoTaskMemFree(pWaveFormat); }

HRESULT STDMETHODCALLTYPE CApoMediaType::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) return E_INVALIDARG;
    *ppvObject = nullptr;
    if (!IsEqualIID(riid, IID_IAudioMediaType) && !IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
    *ppvObject = static_cast<IAudioMediaType*>(this);
    AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CApoMediaType::IsCompressedFormat(BOOL* pfCompressed) {
    if (pfCompressed == nullptr) return E_INVALIDARG;
    *pfCompressed = bCompressed;
    return S_OK;
}

// Compares in three stages: type, header, extra bytes. Each stage passed adds its flag, and the
// first mismatch returns S_FALSE with the flags earned so far, so a caller can tell how far the
// formats agree. fFrameRateOverride takes no part.
HRESULT STDMETHODCALLTYPE CApoMediaType::IsEqual(IAudioMediaType* pIAudioType, DWORD* pdwFlags) {
    if (pIAudioType == nullptr || pdwFlags == nullptr) return E_INVALIDARG;
    *pdwFlags = 0;
    if (pIAudioType == static_cast<IAudioMediaType*>(this)) {
        *pdwFlags = AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES | AUDIOMEDIATYPE_EQUAL_FORMAT_DATA |
                    AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA;
        return S_OK;
    }
    const WAVEFORMATEX* pOther = pIAudioType->GetAudioFormat();
    if (pOther == nullptr) return S_FALSE;

    // A zero starting in our copy clears the fields in both; one starting in the other's clears
    // them only in ours.
    WAVEFORMATEX a = *pWaveFormat;
    WAVEFORMATEX b = *pOther;
    ClearWildcards(a, b);
    ClearWildcards(b, a);
    // PCM carries no extra bytes, so a leftover cbSize in the other format must not count as a
    // difference. Our own copy already has 0 from SetWaveFormat.
    if (a.wFormatTag == WAVE_FORMAT_PCM) a.cbSize = 0;
    if (b.wFormatTag == WAVE_FORMAT_PCM) b.cbSize = 0;

    if (a.wFormatTag != b.wFormatTag || a.cbSize != b.cbSize) return S_FALSE;
    // Equal tags and sizes in the copies mean the other format also holds a SubFormat.
    if (pWaveFormat->wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
        !IsEqualGUID(SubFormatOf(pWaveFormat), SubFormatOf(pOther)))
        return S_FALSE;
    *pdwFlags = AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES;

    if (std::memcmp(&a, &b, cbHeader) != 0) return S_FALSE;
    *pdwFlags |= AUDIOMEDIATYPE_EQUAL_FORMAT_DATA;

    // The lengths come from the real formats, not the cleared copies. With a wildcard tag they can
    // differ although the copies agree: tag 0 with cbSize 4 against PCM with cbSize 4 is 22 bytes
    // against 18, and comparing without this test would read too far.
    const UINT32 cbLength = StoredLength(pWaveFormat);
    if (cbLength != StoredLength(pOther)) return S_FALSE;
    if (std::memcmp(reinterpret_cast<const BYTE*>(pWaveFormat) + cbHeader,
                    reinterpret_cast<const BYTE*>(pOther) + cbHeader, cbLength - cbHeader) != 0)
        return S_FALSE;
    *pdwFlags |= AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA;
    return S_OK;
}

const WAVEFORMATEX* STDMETHODCALLTYPE CApoMediaType::GetAudioFormat() { return pWaveFormat; }

HRESULT STDMETHODCALLTYPE CApoMediaType::GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* pUncompressedAudioFormat) {
    if (pUncompressedAudioFormat == nullptr) return E_POINTER;
    UNCOMPRESSEDAUDIOFORMAT& format = *pUncompressedAudioFormat;
    format.dwSamplesPerFrame = pWaveFormat->nChannels;
    // For 24 valid bits in a 32-bit extensible container this gives 4 bytes, while the valid bits
    // below come out as 24. A plain format has no separate field, so there wBitsPerSample serves
    // for both.
    format.dwBytesPerSampleContainer = pWaveFormat->wBitsPerSample / 8;
    format.fFramesPerSecond = FLOAT(pWaveFormat->nSamplesPerSec);
    if (pWaveFormat->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        const auto* pExtensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(pWaveFormat);
        format.guidFormatType = pExtensible->SubFormat;
        format.dwValidBitsPerSample = pExtensible->Samples.wValidBitsPerSample;
        format.dwChannelMask = pExtensible->dwChannelMask;
    } else {
        format.guidFormatType = TagDerivedFormatGuid(pWaveFormat->wFormatTag);
        format.dwValidBitsPerSample = pWaveFormat->wBitsPerSample;
        format.dwChannelMask = 0;
    }
    // Any override but 0.0 wins, a NaN included.
    if (!(fFrameRateOverride == 0.0f)) format.fFramesPerSecond = fFrameRateOverride;
    return S_OK;
}

HRESULT CApoMediaType::SetWaveFormat(const WAVEFORMATEX* pFormat, UINT32 cbFormat) {
    if (pFormat == nullptr) return E_INVALIDARG;
    // The header and the extra bytes it announces must lie within what the caller gave, before
    // anything past the header is read.
    if (cbFormat < cbHeader || cbFormat - cbHeader < pFormat->cbSize) return E_INVALIDARG;
    if (!IsValidWaveFormat(pFormat)) return E_INVALIDARG;

    // The old copy goes before the new one is allocated. If the allocation fails the member is
    // null, and the object must be discarded.
    CoTaskMemFree(pWaveFormat);
    const UINT32 cbStored = StoredLength(pFormat);
    pWaveFormat = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(cbStored));
    if (pWaveFormat == nullptr) return E_OUTOFMEMORY;
    std::memcpy(pWaveFormat, pFormat, cbStored);
    // The extra bytes were not copied, so the stored header must not announce any; readers of
    // GetAudioFormat would otherwise run past the block.
    if (pFormat->wFormatTag == WAVE_FORMAT_PCM) pWaveFormat->cbSize = 0;

    // Settles the answer of IsCompressedFormat once. An extensible tag says nothing by itself, so
    // its SubFormat decides; a tag of 0 counts as uncompressed, and a tag not listed counts as
    // compressed.
    switch (pFormat->wFormatTag) {
    case 0:
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_IEEE_FLOAT:
        bCompressed = FALSE;
        break;
    case WAVE_FORMAT_EXTENSIBLE:
        bCompressed = IsUncompressedSubFormat(SubFormatOf(pFormat)) ? FALSE : TRUE;
        break;
    default:
        bCompressed = TRUE;
        break;
    }
    return S_OK;
}

HRESULT CreateApoMediaType(const WAVEFORMATEX* pWaveFormat, UINT32 cbWaveFormat, FLOAT fFrameRateOverride,
                           IAudioMediaType** ppMediaType) {
    if (ppMediaType == nullptr) return E_INVALIDARG;
    *ppMediaType = nullptr;
    CApoMediaType* pMediaType = new (std::nothrow) CApoMediaType();
    if (pMediaType == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = pMediaType->SetWaveFormat(pWaveFormat, cbWaveFormat);
    if (FAILED(hr)) {
        // The count is still 0 and no reference exists, so the object is deleted directly instead
        // of through Release.
        delete pMediaType;
        return hr;
    }
    pMediaType->fFrameRateOverride = fFrameRateOverride;
    // QueryInterface raises the count from 0 to 1, and that reference belongs to the caller.
    return pMediaType->QueryInterface(IID_IAudioMediaType, reinterpret_cast<void**>(ppMediaType));
}
