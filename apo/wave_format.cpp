#include "apo/wave_format.h"

#include <cstring>

namespace {

// The 5 % band around the block rate E. E is the 32-bit product as the format would state it;
// the bounds are formed in 64 bits so that a rate near the top of the range is not refused.
bool AverageBytesWithinBand(const WAVEFORMATEX* pFormat) {
    const UINT32 u32Expected = pFormat->nSamplesPerSec * UINT32(pFormat->nBlockAlign);
    const UINT32 u32Tolerance = u32Expected / 20;
    const uint64_t u64Low = uint64_t(u32Expected) - u32Tolerance;
    const uint64_t u64High = uint64_t(u32Expected) + u32Tolerance;
    return pFormat->nAvgBytesPerSec >= u64Low && pFormat->nAvgBytesPerSec <= u64High;
}

}  // namespace

GUID TagDerivedFormatGuid(WORD wFormatTag) {
    return {wFormatTag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

WORD GetEffectiveFormatTag(const WAVEFORMATEX* pFormat) {
    if (pFormat->wFormatTag != WAVE_FORMAT_EXTENSIBLE) return pFormat->wFormatTag;
    // An extensible format too short to hold its SubFormat carries no tag.
    if (pFormat->cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) return 0;
    GUID subFormat;
    std::memcpy(&subFormat, reinterpret_cast<const BYTE*>(pFormat) + offsetof(WAVEFORMATEXTENSIBLE, SubFormat),
                sizeof(subFormat));
    if ((subFormat.Data1 >> 16) != 0) return 0;
    const WORD wTag = WORD(subFormat.Data1 & 0xFFFF);
    return IsEqualGUID(subFormat, TagDerivedFormatGuid(wTag)) ? wTag : 0;
}

bool IsValidPcmFormat(const WAVEFORMATEX* pFormat) {
    const WORD wBits = pFormat->wBitsPerSample;
    return pFormat->nChannels != 0 && (wBits == 8 || wBits == 16 || wBits == 24 || wBits == 32) &&
           pFormat->nBlockAlign == (wBits / 8) * pFormat->nChannels && AverageBytesWithinBand(pFormat);
}

bool IsValidFloatFormat(const WAVEFORMATEX* pFormat) {
    const WORD wBits = pFormat->wBitsPerSample;
    return pFormat->nChannels != 0 && (wBits == 32 || wBits == 64) &&
           pFormat->nBlockAlign == wBits * pFormat->nChannels / 8 && AverageBytesWithinBand(pFormat);
}

bool IsValidExtensibleFormat(const WAVEFORMATEX* pFormat) {
    if (pFormat->cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) return false;
    const auto* pExtensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(pFormat);
    return pExtensible->Samples.wValidBitsPerSample <= pFormat->wBitsPerSample;
}

bool IsValidWaveFormat(const WAVEFORMATEX* pFormat) {
    const WORD wEffectiveTag = GetEffectiveFormatTag(pFormat);
    if (wEffectiveTag == WAVE_FORMAT_PCM && !IsValidPcmFormat(pFormat)) return false;
    if (wEffectiveTag == WAVE_FORMAT_IEEE_FLOAT && !IsValidFloatFormat(pFormat)) return false;
    return pFormat->wFormatTag != WAVE_FORMAT_EXTENSIBLE || IsValidExtensibleFormat(pFormat);
}
