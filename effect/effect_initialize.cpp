#include <cstring>

#include "analysis/analyser.h"
#include "effect/crovuvivaza.h"
#include "effect/engine_module.h"
#include "platform/module_ids.h"

namespace {

// The record's size on this build: what Initialize demands and what it passes on.
constexpr UINT32 kInitRecordSize = sizeof(APOInitSystemEffects);
#if defined(_WIN32) && !defined(_WIN64)
static_assert(kInitRecordSize == 36);
#endif

// The capture device ID prefix followed by the endpoint GUID text. False, with the id left empty, when the
// value is not a string or the whole id would not fit with its terminator.
bool BuildEndpointId(WCHAR (&id)[160], const PROPVARIANT& guid) {
    constexpr size_t kPrefixLength = sizeof(kCaptureDeviceIdPrefix) / sizeof(WCHAR) - 1;
    if (guid.vt != VT_LPWSTR || guid.pwszVal == nullptr) return false;
    size_t guidLength = 0;
    while (guid.pwszVal[guidLength] != 0) {
        if (kPrefixLength + ++guidLength >= 160) return false;
    }
    std::memcpy(id, kCaptureDeviceIdPrefix, kPrefixLength * sizeof(WCHAR));
    std::memcpy(id + kPrefixLength, guid.pwszVal, guidLength * sizeof(WCHAR));
    id[kPrefixLength + guidLength] = 0;
    return true;
}

PFN_CreateKVProc FindCreateKVProc(HMODULE hModule) {
    return ExportAs<PFN_CreateKVProc>(GetProcAddress(hModule, "CreateKVProc"));
}

}  // namespace

HRESULT STDMETHODCALLTYPE CROVUVIVAZA::Initialize(UINT32 cbDataSize, BYTE* pbyData) {
    // 1. Arguments; nothing changes on these paths.
    if (pbyData == nullptr) return E_INVALIDARG;
    if (cbDataSize == 0) return E_POINTER;
    if (cbDataSize != kInitRecordSize) return E_INVALIDARG;
    APOInitSystemEffects record;
    std::memcpy(&record, pbyData, sizeof(record));

    // 2. The system-effects store, with a reference of its own.
    if (record.pAPOSystemEffectsProperties != nullptr) record.pAPOSystemEffectsProperties->AddRef();
    pSystemEffectsStore = ComRef<IPropertyStore>(record.pAPOSystemEffectsProperties);

    // 3. The endpoint GUID; without a store it stays absent.
    PROPVARIANT guid;
    std::memset(&guid, 0, sizeof(guid));
    if (pSystemEffectsStore != nullptr) pSystemEffectsStore->GetValue(PKEY_AudioEndpoint_GUID, &guid);

    // 4. The device enumerator.
    const HRESULT hrEnumerator = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL,
                                                  IID_IMMDeviceEnumerator,
                                                  reinterpret_cast<void**>(pDeviceEnumerator.Out()));

    // 5. The endpoint ID.
    const bool bHaveEndpointId = BuildEndpointId(szEndpointId, guid);
    PropVariantClear(&guid);

    // 6. The endpoint device's store, read-write, for the spectrum.
    if (bHaveEndpointId && pDeviceEnumerator != nullptr) {
        ComRef<IMMDevice> pDevice;
        if (SUCCEEDED(pDeviceEnumerator->GetDevice(szEndpointId, pDevice.Out())) && pDevice != nullptr)
            pDevice->OpenPropertyStore(STGM_READWRITE, pEndpointStore.Out());
    }

    // 7. The engine module and its engine object.
    hEngineModule = LoadEngineModule();
    pfnCreateKVProc = hEngineModule != nullptr ? FindCreateKVProc(hEngineModule) : nullptr;
    if (pfnCreateKVProc != nullptr) pKVProc = pfnCreateKVProc(0);

    // 8. The stop event, only for an engine.
    if (pKVProc != nullptr) hStopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);

    // 9. The analysis window, with or without the engine.
    BuildHannWindow(analyser.state.fHannWindow);

    // 10. Notifications. Without an enumerator the registration cannot be made.
    if (pDeviceEnumerator == nullptr) return FAILED(hrEnumerator) ? hrEnumerator : E_POINTER;
    HRESULT hr = pDeviceEnumerator->RegisterEndpointNotificationCallback(static_cast<IMMNotificationClient*>(this));
    if (FAILED(hr)) return hr;

    // 11. The inner APO; the effect works without one.
    if (FAILED(CoCreateInstance(CLSID_InnerApo, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioProcessingObject,
                                reinterpret_cast<void**>(pInnerApo.Out()))))
        return S_OK;

    // 12, 13. Its other two interfaces.
    hr = pInnerApo->QueryInterface(IID_IAudioProcessingObjectRT, reinterpret_cast<void**>(pInnerApoRT.Out()));
    if (FAILED(hr)) return hr;
    hr = pInnerApo->QueryInterface(IID_IAudioProcessingObjectConfiguration,
                                   reinterpret_cast<void**>(pInnerApoConfig.Out()));
    if (FAILED(hr)) return hr;

    // 14. Its own initialization, with the caller's record.
    hr = pInnerApo->Initialize(kInitRecordSize, pbyData);
    if (FAILED(hr)) {
        pInnerApo.Reset();
        pInnerApoRT.Reset();
        pInnerApoConfig.Reset();
    }
    return hr;
}
