/*
 * PrepareLayer comes first: it resets the layer and returns the store that LockedEffect then
 * passes to Initialize before locking. Of the setup calls only the lock's result is kept, in
 * hrLock, which a benchmark must test before it processes. The three interface pointers each hold
 * a reference, given up in the destructor after the unlock.
 */
#include "bench/common/locked_effect.h"

#include "apo/apo_media_type.h"
#include "apo/com_objects.h"
#include "effect/crovuvivaza.h"
#include "platform/controls.h"

namespace {

const WCHAR* const kGuid = WSTR("{6A0E3C55-1D2B-4F8A-9C7E-2B4D6F8A0C1E}");
// Ends in the same GUID that PrepareLayer writes to the store, so keep the two strings in step.
const WCHAR* const kEndpointId = WSTR("{0.0.1.00000000}.{6A0E3C55-1D2B-4F8A-9C7E-2B4D6F8A0C1E}");

}  // namespace

IPropertyStore* PrepareLayer(bool engine) {
    layer::Reset();
    if (!engine) layer::HideModule(WSTR("DIRIVAVE.DLL"));
    layer::AddDevice(kEndpointId);
    IPropertyStore* store = layer::CreateMemoryStore();
    PROPVARIANT guid{};
    guid.vt = VT_LPWSTR;
    guid.pwszVal = const_cast<LPWSTR>(kGuid);
    store->SetValue(PKEY_AudioEndpoint_GUID, guid);
    return store;
}

LockedEffect::LockedEffect(IPropertyStore* systemEffects) {
    CPlainObject<CROVUVIVAZA>::CreateInstance(IID_IAudioProcessingObject, reinterpret_cast<void**>(&apo));
    apo->QueryInterface(IID_IAudioProcessingObjectRT, reinterpret_cast<void**>(&rt));
    apo->QueryInterface(IID_IAudioProcessingObjectConfiguration, reinterpret_cast<void**>(&config));
    APOInitSystemEffects record{};
    record.APOInit.cbSize = sizeof(record);
    record.pAPOSystemEffectsProperties = systemEffects;
    apo->Initialize(sizeof(record), reinterpret_cast<BYTE*>(&record));
    UNCOMPRESSEDAUDIOFORMAT format{KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 2, 4, 32, 48000.0f, 0};
    IAudioMediaType* pFormat = nullptr;
    CreateApoMediaTypeFromUncompressed(&format, &pFormat);
    APO_CONNECTION_DESCRIPTOR input{APO_CONNECTION_BUFFER_TYPE_EXTERNAL, 0, 4096, pFormat,
                                    APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_DESCRIPTOR output = input;
    APO_CONNECTION_DESCRIPTOR* inputs[] = {&input};
    APO_CONNECTION_DESCRIPTOR* outputs[] = {&output};
    hrLock = config->LockForProcess(1, inputs, 1, outputs);
    pFormat->Release();
}

LockedEffect::~LockedEffect() {
    Unlock();
    rt->Release();
    config->Release();
    apo->Release();
}

HRESULT LockedEffect::Unlock() {
    // Makes a second call harmless: after an explicit Unlock, the destructor's call returns S_OK
    // without reaching UnlockForProcess.
    if (!bLocked) return S_OK;
    bLocked = false;
    return config->UnlockForProcess();
}
