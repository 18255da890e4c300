// The module's IAudioMediaType: a read-only wave format handed back as a suggested format.
#pragma once

#include "apo/com_objects.h"
#include "platform/apo.h"

class CApoMediaType : public CRefCounted<IAudioMediaType> {
public:
    // IUnknown; the count is CRefCounted's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;

    // IAudioMediaType
    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* pfCompressed) override;
    HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType* pIAudioType, DWORD* pdwFlags) override;
    // Points into the object: no copy, no reference, valid while the object lives.
    const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() override;
    HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* pUncompressedAudioFormat) override;

private:
    // Only the last Release destroys the object.
    ~CApoMediaType() override;

    friend HRESULT CreateApoMediaType(const WAVEFORMATEX* pWaveFormat, UINT32 cbWaveFormat, FLOAT fFrameRateOverride,
                                      IAudioMediaType** ppMediaType);

    CApoMediaType();
    // Validates the cbWaveFormat bytes at pWaveFormat and keeps a copy of them.
    HRESULT SetWaveFormat(const WAVEFORMATEX* pWaveFormat, UINT32 cbWaveFormat);

    BOOL bCompressed;
    WAVEFORMATEX* pWaveFormat;
    // Reported instead of nSamplesPerSec when not 0.0, so that a fractional rate survives.
    FLOAT fFrameRateOverride;
};

// A new media type for the format, with reference count 1. cbWaveFormat is the number of bytes
// readable at pWaveFormat. On failure *ppMediaType is null.
HRESULT CreateApoMediaType(const WAVEFORMATEX* pWaveFormat, UINT32 cbWaveFormat, FLOAT fFrameRateOverride,
                           IAudioMediaType** ppMediaType);

// A new media type carrying the uncompressed format: a plain wave format where one can say it,
// otherwise an extensible one. On failure *ppMediaType is null.
HRESULT CreateApoMediaTypeFromUncompressed(const UNCOMPRESSEDAUDIOFORMAT* pFormat, IAudioMediaType** ppMediaType);
