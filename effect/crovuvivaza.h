// CROVUVIVAZA, the local-effects APO: a chained inner APO of the platform, the DSP engine module
// in place on the output, and a live spectrum published while a stream is locked.
// IUnknown stays pure: a COM wrapper (apo/com_objects.h, plain or aggregated) supplies it.
#pragma once

#include "analysis/analyser.h"
#include "analysis/analysis_thread.h"
#include "analysis/spectrum_pass.h"
#include "apo/apo_base.h"
#include "effect/buffer_copy.h"
#include "effect/irovuvivaza.h"
#include "effect/kvproc.h"
#include "platform/com_ref.h"
#include "platform/module.h"

class CROVUVIVAZA : public CApoBase,
                    public IMMNotificationClient,
                    public IAudioSystemEffects,
                    public IROVUVIVAZA,
                    private AnalysisHost {
public:
    CROVUVIVAZA();
    ~CROVUVIVAZA() override;

    // The interface table, in lookup order; IUnknown gives the IROVUVIVAZA pointer. Adds a
    // reference through the wrapper's AddRef.
    HRESULT InternalQueryInterface(REFIID riid, void** ppvObject);

    // IAudioProcessingObject
    HRESULT STDMETHODCALLTYPE Initialize(UINT32 cbDataSize, BYTE* pbyData) override;
    HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                     IAudioMediaType* pRequestedInputFormat,
                                                     IAudioMediaType** ppSupportedInputFormat) override;
    HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                      IAudioMediaType* pRequestedOutputFormat,
                                                      IAudioMediaType** ppSupportedOutputFormat) override;

    // IAudioProcessingObjectRT
    void STDMETHODCALLTYPE APOProcess(UINT32 u32NumInputConnections, APO_CONNECTION_PROPERTY** ppInputConnections,
                                      UINT32 u32NumOutputConnections,
                                      APO_CONNECTION_PROPERTY** ppOutputConnections) override;
    UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 u32OutputFrameCount) override;
    UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 u32InputFrameCount) override;

    // IAudioProcessingObjectConfiguration
    HRESULT STDMETHODCALLTYPE LockForProcess(UINT32 u32NumInputConnections,
                                             APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                             UINT32 u32NumOutputConnections,
                                             APO_CONNECTION_DESCRIPTOR** ppOutputConnections) override;
    HRESULT STDMETHODCALLTYPE UnlockForProcess() override;

    // IMMNotificationClient: each answers S_OK and reads nothing.
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR pwstrDeviceId, DWORD dwNewState) override;
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR pwstrDeviceId) override;
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR pwstrDeviceId) override;
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR pwstrDefaultDeviceId) override;
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR pwstrDeviceId, const PROPERTYKEY key) override;

private:
    // AnalysisHost
    bool PullAnalysisSamples(AnalysisSamples& samples) override;
    IPropertyStore* SpectrumStore() override;
    SpectrumAnalyser& Analyser() override;
    HANDLE StopEvent() override;
    void ReleaseAnalysisReference() override;

    IUnknown* Identity();
    void StartAnalysisThread();
    void StopAnalysisThread();

    ComRef<IPropertyStore> pEndpointStore;
    ComRef<IPropertyStore> pSystemEffectsStore;
    ComRef<IMMDeviceEnumerator> pDeviceEnumerator;
    UINT32 u32InputChannels;
    UINT32 u32InputSampleRate;
    ComRef<IAudioProcessingObject> pInnerApo;
    ComRef<IAudioProcessingObjectRT> pInnerApoRT;
    ComRef<IAudioProcessingObjectConfiguration> pInnerApoConfig;
    HANDLE hStopEvent;
    WCHAR szEndpointId[160];
    // The analyser's state and scratch, with the pass kernel for this processor chosen when the
    // object is made, as the copy's is.
    SpectrumAnalyser analyser;
    HMODULE hEngineModule;
    PFN_CreateKVProc pfnCreateKVProc;
    KVProc* pKVProc;
    KVProcessor* pKVProcessor;
    CRITICAL_SECTION csEngine;
    // The copy for this processor, chosen when the object is made: APOProcess asks the processor
    // nothing.
    CopyKernel pfnCopy;
    // The running analysis thread, kept so that the unlock can wait for it to end.
    HANDLE hAnalysisThread;
};
