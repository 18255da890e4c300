/*
 * Builds the wave formats and uncompressed descriptions that the APO tests use as input and
 * expected values. The builders derive block size and byte rate from the other arguments, so their
 * results agree with themselves until a test changes a field. MakeMediaType turns the bytes of
 * such a format into a real object held by an owning reference.
 */
#include "tests/apo/test_formats.h"

#include <gtest/gtest.h>

#include <cmath>

#include "apo/apo_media_type.h"
#include "platform/controls.h"

FreshLayer::FreshLayer() { layer::Reset(); }

WAVEFORMATEX FloatFormat(WORD nChannels, DWORD nSamplesPerSec) {
    const WORD nBlockAlign = WORD(4 * nChannels);
    // The byte rate is a 32-bit product: 48000 * 8 = 384000 for stereo, while a rate of 0x80000000
    // with the same block wraps to 0.
    return {WAVE_FORMAT_IEEE_FLOAT, nChannels, nSamplesPerSec, nSamplesPerSec * nBlockAlign, nBlockAlign, 32, 0};
}

WAVEFORMATEX PcmFormat(WORD nChannels, WORD wBitsPerSample, DWORD nSamplesPerSec) {
    // The division comes first and drops any remainder, so sample sizes should be whole bytes: 16
    // / 8 * 2 = 4.
    const WORD nBlockAlign = WORD(wBitsPerSample / 8 * nChannels);
    return {WAVE_FORMAT_PCM, nChannels, nSamplesPerSec, nSamplesPerSec * nBlockAlign, nBlockAlign, wBitsPerSample, 0};
}

WAVEFORMATEXTENSIBLE ExtensibleFormat(WORD nChannels, WORD wBitsPerSample, WORD wValidBits, DWORD nSamplesPerSec,
                                      DWORD dwChannelMask, const GUID& subFormat) {
    WAVEFORMATEXTENSIBLE format = {};
    const WORD nBlockAlign = WORD(wBitsPerSample / 8 * nChannels);
    // The 22 announced bytes are what follows the 18-byte header, so BytesOf returns the full
    // 40-byte record.
    format.Format = {WAVE_FORMAT_EXTENSIBLE, nChannels, nSamplesPerSec, nSamplesPerSec * nBlockAlign, nBlockAlign,
                     wBitsPerSample,         22};
    format.Samples.wValidBitsPerSample = wValidBits;
    format.dwChannelMask = dwChannelMask;
    format.SubFormat = subFormat;
    return format;
}

UNCOMPRESSEDAUDIOFORMAT Uncompressed(const GUID& type, DWORD dwSamplesPerFrame, DWORD dwBytesPerContainer,
                                     DWORD dwValidBits, FLOAT fFramesPerSecond, DWORD dwChannelMask) {
    return {type, dwSamplesPerFrame, dwBytesPerContainer, dwValidBits, fFramesPerSecond, dwChannelMask};
}

UNCOMPRESSEDAUDIOFORMAT FloatUncompressed(DWORD dwSamplesPerFrame, FLOAT fFramesPerSecond, DWORD dwChannelMask) {
    return Uncompressed(KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, dwSamplesPerFrame, 4, 32, fFramesPerSecond, dwChannelMask);
}

bool SameUncompressed(const UNCOMPRESSEDAUDIOFORMAT& a, const UNCOMPRESSEDAUDIOFORMAT& b) {
    const bool bSameRate = a.fFramesPerSecond == b.fFramesPerSecond ||
                           (std::isnan(a.fFramesPerSecond) && std::isnan(b.fFramesPerSecond));
    return a.guidFormatType == b.guidFormatType && a.dwSamplesPerFrame == b.dwSamplesPerFrame &&
           a.dwBytesPerSampleContainer == b.dwBytesPerSampleContainer &&
           a.dwValidBitsPerSample == b.dwValidBitsPerSample && bSameRate && a.dwChannelMask == b.dwChannelMask;
}

MediaTypeRef MakeMediaType(const std::vector<BYTE>& bytes, FLOAT fFrameRateOverride) {
    MediaTypeRef mediaType;
    // EXPECT_EQ rather than ASSERT_EQ, whose bare return does not compile in a function that
    // returns a value. A failed creation is therefore recorded, and the caller carries on with
    // whatever the reference holds.
    EXPECT_EQ(CreateApoMediaType(reinterpret_cast<const WAVEFORMATEX*>(bytes.data()), UINT32(bytes.size()),
                                 fFrameRateOverride, mediaType.out()),
              S_OK);
    return mediaType;
}
