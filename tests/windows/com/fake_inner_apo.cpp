/*
 * Passes audio through in three steps: format queries return the requested type, a lock derives
 * the frame size from the first input, and processing copies by that size. The lock must therefore
 * come first, since a frame size of zero copies nothing. Counters for queries, locks and
 * processing rise before arguments are checked, so refused calls count too.
 */
#include "tests/windows/com/fake_inner_apo.h"

#include <cstring>

HRESULT FakeInnerApo::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IUnknown is reachable through three bases, so one is chosen for it; every IUnknown query
    // then gives the same pointer, as COM identity demands.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAudioProcessingObject))
        *ppv = static_cast<IAudioProcessingObject*>(this);
    else if (IsEqualIID(riid, IID_IAudioProcessingObjectRT))
        *ppv = static_cast<IAudioProcessingObjectRT*>(this);
    else if (IsEqualIID(riid, IID_IAudioProcessingObjectConfiguration))
        *ppv = static_cast<IAudioProcessingObjectConfiguration*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT FakeInnerApo::GetLatency(HNSTIME* pTime) {
    if (!pTime) return E_POINTER;
    *pTime = 0;
    return S_OK;
}

HRESULT FakeInnerApo::GetRegistrationProperties(APO_REG_PROPERTIES** ppRegProps) {
    if (ppRegProps) *ppRegProps = nullptr;
    return E_NOTIMPL;
}

HRESULT FakeInnerApo::Initialize(UINT32 cbDataSize, BYTE* pbyData) {
    if (!pbyData) return E_INVALIDARG;
    // Only the size is kept, so the caller may free the data afterwards.
    initializedWith = cbDataSize;
    return S_OK;
}

HRESULT FakeInnerApo::IsInputFormatSupported(IAudioMediaType*, IAudioMediaType* pRequestedInputFormat,
                                             IAudioMediaType** ppSupportedInputFormat) {
    ++formatQueries;
    if (!pRequestedInputFormat || !ppSupportedInputFormat) return E_POINTER;
    // The caller receives the very object it passed in, with a reference of its own to release.
    pRequestedInputFormat->AddRef();
    *ppSupportedInputFormat = pRequestedInputFormat;
    return S_OK;
}

HRESULT FakeInnerApo::IsOutputFormatSupported(IAudioMediaType*, IAudioMediaType* pRequestedOutputFormat,
                                              IAudioMediaType** ppSupportedOutputFormat) {
    ++formatQueries;
    if (!pRequestedOutputFormat || !ppSupportedOutputFormat) return E_POINTER;
    pRequestedOutputFormat->AddRef();
    *ppSupportedOutputFormat = pRequestedOutputFormat;
    return S_OK;
}

HRESULT FakeInnerApo::GetInputChannelCount(UINT32* pu32ChannelCount) {
    if (!pu32ChannelCount) return E_POINTER;
    *pu32ChannelCount = 0;
    return S_OK;
}

void FakeInnerApo::APOProcess(UINT32 u32NumInputConnections, APO_CONNECTION_PROPERTY** ppInputConnections,
                              UINT32 u32NumOutputConnections, APO_CONNECTION_PROPERTY** ppOutputConnections) {
    ++processed;
    if (u32NumInputConnections == 0 || u32NumOutputConnections == 0) return;
    const APO_CONNECTION_PROPERTY& in = *ppInputConnections[0];
    APO_CONNECTION_PROPERTY& out = *ppOutputConnections[0];
    // Buffers not marked valid are not read, and in-place processing needs no copy; memcpy must
    // not be given overlapping memory. Frame count and flags are passed on in either case. With
    // 480 stereo float frames the copy is 480 * 8 = 3840 bytes.
    if (in.u32BufferFlags == BUFFER_VALID && in.pBuffer != out.pBuffer)
        std::memcpy(reinterpret_cast<void*>(out.pBuffer), reinterpret_cast<const void*>(in.pBuffer),
                    size_t(in.u32ValidFrameCount) * bytesPerFrame);
    out.u32ValidFrameCount = in.u32ValidFrameCount;
    out.u32BufferFlags = in.u32BufferFlags;
}

HRESULT FakeInnerApo::LockForProcess(UINT32 u32NumInputConnections, APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                     UINT32, APO_CONNECTION_DESCRIPTOR**) {
    ++locks;
    if (u32NumInputConnections == 0 || !ppInputConnections[0]->pFormat) return E_INVALIDARG;
    UNCOMPRESSEDAUDIOFORMAT format{};
    const HRESULT hr = ppInputConnections[0]->pFormat->GetUncompressedAudioFormat(&format);
    if (FAILED(hr)) return hr;
    // Uses the container size, not the valid bits: two channels in 4-byte containers make 8 bytes.
    // A failed lock returns earlier and keeps the previous value.
    bytesPerFrame = format.dwSamplesPerFrame * format.dwBytesPerSampleContainer;
    return S_OK;
}

HRESULT FakeInnerApo::UnlockForProcess() {
    ++unlocks;
    return S_OK;
}
