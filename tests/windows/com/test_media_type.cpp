/*
 * Keeps a private byte copy of a wave format and answers the media-type interface from it. The
 * constructor decides how many bytes belong to the format, and comparison, raw access and the
 * uncompressed description all read that one buffer. Objects live on the heap under an atomic
 * reference count and delete themselves at zero. The free functions build plain float and 16-bit
 * formats to feed Create, and read a description back from a media type.
 */
#include "tests/windows/com/test_media_type.h"

#include <cstring>

TestMediaType* TestMediaType::Create(const WAVEFORMATEX& format) { return new TestMediaType(format); }

TestMediaType::TestMediaType(const WAVEFORMATEX& format) {
    // For PCM cbSize is ignored. Otherwise the caller must have cbSize more bytes right behind the
    // structure: 18 + 22 = 40 for an extensible format.
    const size_t size = sizeof(WAVEFORMATEX) + (format.wFormatTag == WAVE_FORMAT_PCM ? 0 : format.cbSize);
    bytes.resize(size);
    std::memcpy(bytes.data(), &format, size);
}

HRESULT TestMediaType::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IAudioMediaType)) return E_NOINTERFACE;
    *ppv = static_cast<IAudioMediaType*>(this);
    AddRef();
    return S_OK;
}

ULONG TestMediaType::AddRef() { return ++refs; }

ULONG TestMediaType::Release() {
    // The count is kept in a local because refs is gone after the delete.
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
}

HRESULT TestMediaType::IsCompressedFormat(BOOL* pfCompressed) {
    if (!pfCompressed) return E_INVALIDARG;
    *pfCompressed = FALSE;
    return S_OK;
}

HRESULT TestMediaType::IsEqual(IAudioMediaType* pIAudioType, DWORD* pdwFlags) {
    if (!pIAudioType || !pdwFlags) return E_INVALIDARG;
    const WAVEFORMATEX* other = pIAudioType->GetAudioFormat();
    const bool same = other && std::memcmp(other, bytes.data(), bytes.size()) == 0;
    *pdwFlags = same ? AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES | AUDIOMEDIATYPE_EQUAL_FORMAT_DATA |
                           AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA
                     : 0;
    return same ? S_OK : S_FALSE;
}

const WAVEFORMATEX* TestMediaType::GetAudioFormat() { return reinterpret_cast<const WAVEFORMATEX*>(bytes.data()); }

HRESULT TestMediaType::GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* pFormat) {
    if (!pFormat) return E_POINTER;
    const WAVEFORMATEX& w = *GetAudioFormat();
    UNCOMPRESSEDAUDIOFORMAT u{};
    u.guidFormatType = {0x00000000, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    // The format tag becomes the first field of the standard subtype GUID; float, tag 3, gives
    // 00000003-0000-0010-8000-00AA00389B71.
    u.guidFormatType.Data1 = w.wFormatTag;
    u.dwSamplesPerFrame = w.nChannels;
    // Stereo float has 8 / 2 = 4 bytes per sample. Zero channels give 0 instead of a division by
    // zero.
    u.dwBytesPerSampleContainer = w.nChannels ? w.nBlockAlign / w.nChannels : 0;
    u.dwValidBitsPerSample = w.wBitsPerSample;
    u.fFramesPerSecond = float(w.nSamplesPerSec);
    *pFormat = u;
    return S_OK;
}

namespace {

WAVEFORMATEX PlainFormat(WORD tag, WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX w{};
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    // Must come before the byte rate, which uses it: 2 * 32 / 8 = 8 bytes per frame, and 48,000 *
    // 8 = 384,000 per second.
    w.nBlockAlign = WORD(channels * bits / 8);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    w.wBitsPerSample = bits;
    w.cbSize = 0;
    return w;
}

}  // namespace

WAVEFORMATEX FloatFormat(WORD channels, DWORD rate) { return PlainFormat(WAVE_FORMAT_IEEE_FLOAT, channels, rate, 32); }

WAVEFORMATEX Pcm16Format(WORD channels, DWORD rate) { return PlainFormat(WAVE_FORMAT_PCM, channels, rate, 16); }

UNCOMPRESSEDAUDIOFORMAT Uncompressed(IAudioMediaType* type) {
    // Stays all zero if the call fails, since its result is not looked at.
    UNCOMPRESSEDAUDIOFORMAT u{};
    type->GetUncompressedAudioFormat(&u);
    return u;
}
