// The client's side of format negotiation: an IAudioMediaType of the test's own, as the audio
// engine hands them to an APO.
#pragma once

#include <atomic>
#include <vector>

#include "platform/apo.h"

class TestMediaType final : public IAudioMediaType {
public:
    // Reference count 1. The format is copied with its cbSize extra bytes.
    static TestMediaType* Create(const WAVEFORMATEX& format);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* pfCompressed) override;
    HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType* pIAudioType, DWORD* pdwFlags) override;
    const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() override;
    HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* pFormat) override;

    ULONG References() const { return refs; }

private:
    explicit TestMediaType(const WAVEFORMATEX& format);

    std::atomic<ULONG> refs{1};
    std::vector<BYTE> bytes;
};

WAVEFORMATEX FloatFormat(WORD channels, DWORD rate);
WAVEFORMATEX Pcm16Format(WORD channels, DWORD rate);
// The format that a media type reports through GetUncompressedAudioFormat.
UNCOMPRESSEDAUDIOFORMAT Uncompressed(IAudioMediaType* type);
