/*
 * Presents the host's stream format as a COM media type and reads the format of others. The wave
 * format is copied in at construction and never changes, so each answer is derived from that one
 * copy. The object starts with one reference, which CreateHostMediaType hands to the ComRef, and
 * the last Release deletes it.
 */
#include "tools/apo-host/host_media_type.h"

#include <atomic>
#include <cstring>

#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"

namespace {

// The tag-derived format GUID: {0000tttt-0000-0010-8000-00AA00389B71}.
GUID GuidOfTag(WORD tag) {
    // Only Data1 differs between such GUIDs: tag 3 put into the PCM one gives that of IEEE float.
    GUID guid = KSDATAFORMAT_SUBTYPE_PCM;
    guid.Data1 = tag;
    return guid;
}

class HostMediaType final : public IAudioMediaType {
public:
    explicit HostMediaType(const WAVEFORMATEXTENSIBLE& wave) : wave_(wave) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_INVALIDARG;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IAudioMediaType) return E_NOINTERFACE;
        // The caller gets a reference of its own and must release it.
        AddRef();
        *ppv = static_cast<IAudioMediaType*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because refs_ is gone once the object is deleted.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* pfCompressed) override {
        if (!pfCompressed) return E_INVALIDARG;
        *pfCompressed = FALSE;
        return S_OK;
    }
    // Compares in three steps, from tag to base fields to extra bytes, and sets a flag for each
    // step passed. The first difference returns S_FALSE with the flags earned so far: the same tag
    // at another rate leaves only the format-types flag.
    HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType* other, DWORD* pdwFlags) override {
        if (!other || !pdwFlags) return E_INVALIDARG;
        *pdwFlags = 0;
        const WAVEFORMATEX* theirs = other->GetAudioFormat();
        if (!theirs) return S_FALSE;
        const WAVEFORMATEX& ours = wave_.Format;
        if (theirs->wFormatTag != ours.wFormatTag) return S_FALSE;
        *pdwFlags |= AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES;
        if (std::memcmp(theirs, &ours, sizeof(WAVEFORMATEX)) != 0) return S_FALSE;
        *pdwFlags |= AUDIOMEDIATYPE_EQUAL_FORMAT_DATA;
        const BYTE* ourExtra = reinterpret_cast<const BYTE*>(&wave_) + sizeof(WAVEFORMATEX);
        // cbSize was among the fields just found equal, so both sides have this many extra bytes.
        // With cbSize 0 nothing is compared and the step passes.
        if (std::memcmp(theirs + 1, ourExtra, ours.cbSize) != 0) return S_FALSE;
        *pdwFlags |= AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA;
        return S_OK;
    }
    // The pointer leads into this object and is valid only while a reference is held.
    const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() override { return &wave_.Format; }
    HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* out) override {
        if (!out) return E_POINTER;
        const WAVEFORMATEX& f = wave_.Format;
        bool extensible = f.wFormatTag == WAVE_FORMAT_EXTENSIBLE;
        out->guidFormatType = extensible ? wave_.SubFormat : GuidOfTag(f.wFormatTag);
        out->dwSamplesPerFrame = f.nChannels;
        // The container size comes from wBitsPerSample and the valid bits from the extensible
        // part: 24 valid bits in a 32-bit container give 4 bytes and 24. A plain format has no
        // such part, so all its bits count as valid and its channel mask is 0.
        out->dwBytesPerSampleContainer = f.wBitsPerSample / 8u;
        out->dwValidBitsPerSample = extensible ? wave_.Samples.wValidBitsPerSample : f.wBitsPerSample;
        out->fFramesPerSecond = float(f.nSamplesPerSec);
        out->dwChannelMask = extensible ? wave_.dwChannelMask : 0;
        return S_OK;
    }

private:
    // Private, so that the object can end only through Release.
    ~HostMediaType() = default;

    std::atomic<ULONG> refs_{1};
    WAVEFORMATEXTENSIBLE wave_;
};

}  // namespace

ComRef<IAudioMediaType> CreateHostMediaType(const StreamFormat& format) {
    return ComRef<IAudioMediaType>(new HostMediaType(ToWaveFormat(format)));
}

UNCOMPRESSEDAUDIOFORMAT ReadFormat(IAudioMediaType* type) {
    UNCOMPRESSEDAUDIOFORMAT format{};
    HRESULT hr = type->GetUncompressedAudioFormat(&format);
    if (FAILED(hr)) throw ToolError("a media type could not tell its format: " + HresultText(hr));
    return format;
}
