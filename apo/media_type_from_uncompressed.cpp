#include "apo/apo_media_type.h"
#include "platform/truncate.h"

HRESULT CreateApoMediaTypeFromUncompressed(const UNCOMPRESSEDAUDIOFORMAT* pFormat, IAudioMediaType** ppMediaType) {
    // Null on every failure, the refused format included.
    if (ppMediaType != nullptr) *ppMediaType = nullptr;
    if (pFormat == nullptr) return E_POINTER;

    // The narrower wave fields keep the low bits of the record's values.
    WAVEFORMATEXTENSIBLE format = {};
    format.Format.nChannels = WORD(pFormat->dwSamplesPerFrame);
    format.Format.nSamplesPerSec = DWORD(TruncateToInt32(pFormat->fFramesPerSecond));
    format.Format.nBlockAlign = WORD(pFormat->dwBytesPerSampleContainer * format.Format.nChannels);
    format.Format.nAvgBytesPerSec = DWORD(format.Format.nBlockAlign) * format.Format.nSamplesPerSec;
    format.Format.wBitsPerSample = WORD(pFormat->dwBytesPerSampleContainer * 8);

    const bool bPcm = IsEqualGUID(pFormat->guidFormatType, KSDATAFORMAT_SUBTYPE_PCM);
    const bool bFloat = IsEqualGUID(pFormat->guidFormatType, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    const bool bPlain = pFormat->dwSamplesPerFrame <= 2 &&
                        pFormat->dwValidBitsPerSample == pFormat->dwBytesPerSampleContainer * 8 && (bPcm || bFloat);
    if (bPlain) {
        // A plain format cannot carry the channel mask; it is dropped.
        format.Format.wFormatTag = bPcm ? WAVE_FORMAT_PCM : WAVE_FORMAT_IEEE_FLOAT;
        format.Format.cbSize = 0;
    } else {
        format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
        format.Samples.wValidBitsPerSample = WORD(pFormat->dwValidBitsPerSample);
        format.dwChannelMask = pFormat->dwChannelMask;
        format.SubFormat = pFormat->guidFormatType;
    }

    // The untruncated rate rides along as the override, so a fractional rate is reported intact.
    return CreateApoMediaType(&format.Format, sizeof(WAVEFORMATEX) + format.Format.cbSize, pFormat->fFramesPerSecond,
                              ppMediaType);
}
