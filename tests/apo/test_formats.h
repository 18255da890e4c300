// Formats and media types for the APO tests: wave format builders, an owning media type
// reference, and a fake media type that counts references and reads.
#pragma once

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/apo.h"

inline constexpr GUID kFormatGuid55 = {0x00000055, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

WAVEFORMATEX FloatFormat(WORD nChannels, DWORD nSamplesPerSec);
WAVEFORMATEX PcmFormat(WORD nChannels, WORD wBitsPerSample, DWORD nSamplesPerSec);
WAVEFORMATEXTENSIBLE ExtensibleFormat(WORD nChannels, WORD wBitsPerSample, WORD wValidBits, DWORD nSamplesPerSec,
                                      DWORD dwChannelMask, const GUID& subFormat);
UNCOMPRESSEDAUDIOFORMAT Uncompressed(const GUID& type, DWORD dwSamplesPerFrame, DWORD dwBytesPerContainer,
                                     DWORD dwValidBits, FLOAT fFramesPerSecond, DWORD dwChannelMask = 0);
UNCOMPRESSEDAUDIOFORMAT FloatUncompressed(DWORD dwSamplesPerFrame, FLOAT fFramesPerSecond, DWORD dwChannelMask = 0);

// Puts the platform layer back to its start; a first base, so that it runs before any member of
// a fixture allocates.
struct FreshLayer {
    FreshLayer();
};

// The bytes of a format: its header and the cbSize extra bytes it announces. Announced bytes
// beyond the record are zero; a record longer than announced is cut.
template <typename Format>
std::vector<BYTE> BytesOf(const Format& format) {
    std::vector<BYTE> bytes(sizeof(WAVEFORMATEX) + reinterpret_cast<const WAVEFORMATEX&>(format).cbSize);
    std::memcpy(bytes.data(), &format, std::min(sizeof(Format), bytes.size()));
    return bytes;
}

// Fields equal, with a NaN rate equal to a NaN rate.
bool SameUncompressed(const UNCOMPRESSEDAUDIOFORMAT& a, const UNCOMPRESSEDAUDIOFORMAT& b);

// Owns one reference.
class MediaTypeRef {
public:
    MediaTypeRef() = default;
    explicit MediaTypeRef(IAudioMediaType* p) : p(p) {}
    MediaTypeRef(MediaTypeRef&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    MediaTypeRef(const MediaTypeRef&) = delete;
    MediaTypeRef& operator=(const MediaTypeRef&) = delete;
    ~MediaTypeRef() {
        if (p != nullptr) p->Release();
    }
    IAudioMediaType* get() const { return p; }
    IAudioMediaType* operator->() const { return p; }
    IAudioMediaType** out() { return &p; }

private:
    IAudioMediaType* p = nullptr;
};

// A CApoMediaType for the whole of the format's bytes; fails the test when creation fails.
MediaTypeRef MakeMediaType(const std::vector<BYTE>& bytes, FLOAT fFrameRateOverride = 0.0f);

// Reports a fixed uncompressed format and, when given, fixed wave bytes. Lives on the stack:
// the count is only watched, never acted on.
class FakeMediaType final : public IAudioMediaType {
public:
    explicit FakeMediaType(const UNCOMPRESSEDAUDIOFORMAT& format, std::vector<BYTE> waveBytes = {})
        : format(format), waveBytes(std::move(waveBytes)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* pf) override {
        *pf = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType*, DWORD*) override { return E_NOTIMPL; }
    const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() override {
        return waveBytes.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(waveBytes.data());
    }
    HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* p) override {
        ++reads;
        if (FAILED(readResult)) return readResult;
        *p = format;
        return S_OK;
    }

    UNCOMPRESSEDAUDIOFORMAT format;
    std::vector<BYTE> waveBytes;
    LONG refs = 1;
    int reads = 0;
    HRESULT readResult = S_OK;
};
