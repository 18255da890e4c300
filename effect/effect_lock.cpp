#include "effect/crovuvivaza.h"
#include "platform/critical_section_guard.h"

HRESULT STDMETHODCALLTYPE CROVUVIVAZA::LockForProcess(UINT32 u32NumInputConnections,
                                                      APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                                      UINT32 u32NumOutputConnections,
                                                      APO_CONNECTION_DESCRIPTOR** ppOutputConnections) {
    // 1. Validation, the cached format and the locked state.
    HRESULT hr = CApoBase::LockForProcess(u32NumInputConnections, ppInputConnections, u32NumOutputConnections,
                                          ppOutputConnections);
    if (FAILED(hr)) return hr;

    // 2. The inner APO's lock replaces the base's result. A refused lock leaves nothing locked
    // or running; the engine object stays for a later lock.
    if (pInnerApoConfig != nullptr) {
        hr = pInnerApoConfig->LockForProcess(u32NumInputConnections, ppInputConnections, u32NumOutputConnections,
                                             ppOutputConnections);
        if (FAILED(hr)) {
            CApoBase::UnlockForProcess();
            return hr;
        }
    }

    // 3. The input format, for the engine. The base has checked the one input and its format.
    const WAVEFORMATEX* pInputFormat = ppInputConnections[0]->pFormat->GetAudioFormat();
    u32InputChannels = pInputFormat->nChannels;
    u32InputSampleRate = pInputFormat->nSamplesPerSec;

    // 4. The engine and the analysis thread serve only the first lock: the first unlock ends
    // the engine.
    if (pKVProc != nullptr) {
        pKVProcessor = pKVProc->CreateProcessor(u32InputChannels);
        pKVProc->SetMode(6);
        pKVProc->Prepare(0, 0, 80, u32InputSampleRate);
        StartAnalysisThread();
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE CROVUVIVAZA::UnlockForProcess() {
    // 1. The analysis thread ends before the zero record, so that nothing follows the zero record.
    StopAnalysisThread();

    // 2. The zero record, then the engine, under the lock that the pulls take.
    if (pKVProc != nullptr) {
        if (pEndpointStore != nullptr) PublishZeroRecord(pEndpointStore.get());
        CriticalSectionGuard guard(csEngine);
        KVProc* pOldKVProc = pKVProc;
        pKVProcessor = nullptr;
        pKVProc = nullptr;
        pOldKVProc->Destroy();
    }

    // 3, 4. Whether or not the object is locked; only the base tests that.
    if (pInnerApoConfig != nullptr) pInnerApoConfig->UnlockForProcess();
    return CApoBase::UnlockForProcess();
}
