#include "effect/crovuvivaza.h"

#include "apo/effect_registration.h"

CROVUVIVAZA::CROVUVIVAZA()
    : CApoBase(&EffectRegistration),
      u32InputChannels(0),
      u32InputSampleRate(0),
      hStopEvent(nullptr),
      szEndpointId{},
      analyser{},
      hEngineModule(nullptr),
      pfnCreateKVProc(nullptr),
      pKVProc(nullptr),
      pKVProcessor(nullptr),
      pfnCopy(ChooseCopyKernel(ReadProcessorFacts())),
      hAnalysisThread(nullptr) {
    InitializeCriticalSection(&csEngine);
}

// No analysis thread runs here: a running one holds a reference. This may run on that thread,
// after its last release, so it waits for nothing.
CROVUVIVAZA::~CROVUVIVAZA() {
    if (pDeviceEnumerator != nullptr)
        pDeviceEnumerator->UnregisterEndpointNotificationCallback(static_cast<IMMNotificationClient*>(this));
    DeleteCriticalSection(&csEngine);
    // Never unlocked: the engine object is still here.
    if (pKVProc != nullptr) pKVProc->Destroy();
    // Loaded with or without its export, the module is given back.
    if (hEngineModule != nullptr) FreeLibrary(hEngineModule);
    // In this order, not the members' reverse one.
    pInnerApo.Reset();
    pInnerApoRT.Reset();
    pInnerApoConfig.Reset();
    pDeviceEnumerator.Reset();
    pSystemEffectsStore.Reset();
    pEndpointStore.Reset();
    if (hStopEvent != nullptr) CloseHandle(hStopEvent);
    // Left only by a thread whose loop ended on its own before the unlock came.
    if (hAnalysisThread != nullptr) CloseHandle(hAnalysisThread);
}

IUnknown* CROVUVIVAZA::Identity() { return static_cast<IROVUVIVAZA*>(this); }

HRESULT CROVUVIVAZA::InternalQueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) return E_POINTER;
    IUnknown* pInterface = nullptr;
    if (riid == IID_IROVUVIVAZA || riid == IID_IUnknown)
        pInterface = static_cast<IROVUVIVAZA*>(this);
    else if (riid == IID_IAudioSystemEffects)
        pInterface = static_cast<IAudioSystemEffects*>(this);
    else if (riid == IID_IMMNotificationClient)
        pInterface = static_cast<IMMNotificationClient*>(this);
    else if (riid == IID_IAudioProcessingObjectRT)
        pInterface = static_cast<IAudioProcessingObjectRT*>(this);
    else if (riid == IID_IAudioProcessingObject)
        pInterface = static_cast<IAudioProcessingObject*>(this);
    else if (riid == IID_IAudioProcessingObjectConfiguration)
        pInterface = static_cast<IAudioProcessingObjectConfiguration*>(this);
    *ppvObject = pInterface;
    if (pInterface == nullptr) return E_NOINTERFACE;
    pInterface->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CROVUVIVAZA::OnDeviceStateChanged(LPCWSTR, DWORD) { return S_OK; }

HRESULT STDMETHODCALLTYPE CROVUVIVAZA::OnDeviceAdded(LPCWSTR) { return S_OK; }

HRESULT STDMETHODCALLTYPE CROVUVIVAZA::OnDeviceRemoved(LPCWSTR) { return S_OK; }

HRESULT STDMETHODCALLTYPE CROVUVIVAZA::OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) { return S_OK; }

HRESULT STDMETHODCALLTYPE CROVUVIVAZA::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) { return S_OK; }
