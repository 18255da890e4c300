/*
 * Answers whether an audio format is acceptable and, if not, suggests the nearest one that is.
 * Both public queries end in NegotiateFormat, which holds the opposite format to ConstrainFormat
 * strictly, adjusts a local copy of the requested one, and then ties the two together as the
 * registration flags demand. A derived class can change the accepted range by overriding
 * ConstrainFormat without touching this flow. No object state is modified, and the caller's media
 * types are only read or referenced.
 */
#include "apo/apo_base.h"
#include "apo/apo_media_type.h"

namespace {

// Both ends of each range are accepted: 4096 channels, 10 Hz and 384000 Hz pass unchanged.
constexpr DWORD u32MaxSamplesPerFrame = 4096;
constexpr FLOAT fMinFramesPerSecond = 10.0f;
constexpr FLOAT fMaxFramesPerSecond = 384000.0f;

bool HasFlag(const APO_REG_PROPERTIES* pRegistration, APO_FLAG flag) { return (pRegistration->Flags & flag) != 0; }

// Brings the requested format in line with the opposite one in the fields the flags tie together.
bool MatchOpposite(const APO_REG_PROPERTIES* pRegistration, const UNCOMPRESSEDAUDIOFORMAT& opposite,
                   UNCOMPRESSEDAUDIOFORMAT& requested) {
    bool bChanged = false;
    // With equal channel counts a different mask is left alone.
    if (HasFlag(pRegistration, APO_FLAG_SAMPLESPERFRAME_MUST_MATCH) &&
        requested.dwSamplesPerFrame != opposite.dwSamplesPerFrame) {
        // The mask moves with the count, since a mask meant for 6 channels would not describe a
        // stream cut to 2.
        requested.dwSamplesPerFrame = opposite.dwSamplesPerFrame;
        requested.dwChannelMask = opposite.dwChannelMask;
        bChanged = true;
    }
    // Valid bits and container size are replaced as a pair, so the result cannot mix the two
    // formats. Under the base ConstrainFormat both sides already have 32 bits in 4 bytes here, so
    // this acts only when a derived class accepts other sizes.
    if (HasFlag(pRegistration, APO_FLAG_BITSPERSAMPLE_MUST_MATCH) &&
        (requested.dwValidBitsPerSample != opposite.dwValidBitsPerSample ||
         requested.dwBytesPerSampleContainer != opposite.dwBytesPerSampleContainer)) {
        requested.dwValidBitsPerSample = opposite.dwValidBitsPerSample;
        requested.dwBytesPerSampleContainer = opposite.dwBytesPerSampleContainer;
        bChanged = true;
    }
    // A NaN on either side counts as unequal.
    if (HasFlag(pRegistration, APO_FLAG_FRAMESPERSECOND_MUST_MATCH) &&
        !(requested.fFramesPerSecond == opposite.fFramesPerSecond)) {
        requested.fFramesPerSecond = opposite.fFramesPerSecond;
        bChanged = true;
    }
    return bChanged;
}

}  // namespace

// The direction makes no difference to the rule; input and output queries differ only in which
// side the caller passes as the opposite. A null opposite format is allowed and skips the
// matching.
HRESULT STDMETHODCALLTYPE CApoBase::IsInputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                           IAudioMediaType* pRequestedInputFormat,
                                                           IAudioMediaType** ppSupportedInputFormat) {
    if (pRequestedInputFormat == nullptr || ppSupportedInputFormat == nullptr) return E_POINTER;
    *ppSupportedInputFormat = nullptr;
    return NegotiateFormat(pOppositeFormat, pRequestedInputFormat, ppSupportedInputFormat);
}

HRESULT STDMETHODCALLTYPE CApoBase::IsOutputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                            IAudioMediaType* pRequestedOutputFormat,
                                                            IAudioMediaType** ppSupportedOutputFormat) {
    if (pRequestedOutputFormat == nullptr || ppSupportedOutputFormat == nullptr) return E_POINTER;
    *ppSupportedOutputFormat = nullptr;
    return NegotiateFormat(pOppositeFormat, pRequestedOutputFormat, ppSupportedOutputFormat);
}

HRESULT CApoBase::NegotiateFormat(IAudioMediaType* pOppositeFormat, IAudioMediaType* pRequestedFormat,
                                  IAudioMediaType** ppSupportedFormat) {
    // The opposite format is never adjusted: it must already satisfy the constraint.
    UNCOMPRESSEDAUDIOFORMAT opposite;
    if (pOppositeFormat != nullptr) {
        HRESULT hr = pOppositeFormat->GetUncompressedAudioFormat(&opposite);
        if (FAILED(hr)) return hr;
        hr = ConstrainFormat(&opposite, true);
        if (FAILED(hr)) return hr;
        // S_FALSE means the opposite format would have needed a change. A 16-bit PCM opposite is
        // thus refused under the base rule, whereas a 16-bit PCM request leads to a 32-bit float
        // suggestion.
        if (hr != S_OK) return APOERR_FORMAT_NOT_SUPPORTED;
    }

    UNCOMPRESSEDAUDIOFORMAT requested;
    HRESULT hr = pRequestedFormat->GetUncompressedAudioFormat(&requested);
    if (FAILED(hr)) return hr;
    // Constraining comes before matching. The opposite format has already passed the same rule, so
    // the values copied from it stay within the base limits and need no second pass.
    hr = ConstrainFormat(&requested, false);
    if (FAILED(hr)) return hr;
    bool bChanged = hr != S_OK;
    // The null test must come first: without an opposite format, the structure was not filled in.
    if (pOppositeFormat != nullptr && MatchOpposite(pRegistration, opposite, requested)) bChanged = true;

    if (!bChanged) {
        // The caller gets the very object it passed in, with a reference of its own to release.
        pRequestedFormat->AddRef();
        *ppSupportedFormat = pRequestedFormat;
        return S_OK;
    }
    // The suggestion is a new object built from the adjusted copy. A float stereo request at 44100
    // Hz against 48000 Hz, with the rate flag set, returns a 48000 Hz type and S_FALSE.
    hr = CreateApoMediaTypeFromUncompressed(&requested, ppSupportedFormat);
    if (FAILED(hr)) return hr;
    return S_FALSE;
}

// Each field is corrected independently and checking goes on after a change, so one call yields a
// format that meets all the rules. The base version treats opposite and requested formats alike.
HRESULT STDMETHODCALLTYPE CApoBase::ConstrainFormat(UNCOMPRESSEDAUDIOFORMAT* pFormat, bool) {
    bool bChanged = false;
    if (!IsEqualGUID(pFormat->guidFormatType, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)) {
        pFormat->guidFormatType = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
        bChanged = true;
    }
    // A count of 0 becomes 1 and 5000 becomes 4096.
    if (pFormat->dwSamplesPerFrame == 0) {
        pFormat->dwSamplesPerFrame = 1;
        bChanged = true;
    } else if (pFormat->dwSamplesPerFrame > u32MaxSamplesPerFrame) {
        pFormat->dwSamplesPerFrame = u32MaxSamplesPerFrame;
        bChanged = true;
    }
    if (pFormat->dwBytesPerSampleContainer != 4) {
        pFormat->dwBytesPerSampleContainer = 4;
        bChanged = true;
    }
    if (pFormat->dwValidBitsPerSample != 32) {
        pFormat->dwValidBitsPerSample = 32;
        bChanged = true;
    }
    // Both comparisons are false for a NaN, which therefore passes unchanged.
    if (pFormat->fFramesPerSecond < fMinFramesPerSecond) {
        pFormat->fFramesPerSecond = fMinFramesPerSecond;
        bChanged = true;
    } else if (pFormat->fFramesPerSecond > fMaxFramesPerSecond) {
        pFormat->fFramesPerSecond = fMaxFramesPerSecond;
        bChanged = true;
    }
    // S_FALSE is a success code that FAILED does not catch, so callers must compare with S_OK to
    // notice a change.
    return bChanged ? S_FALSE : S_OK;
}
