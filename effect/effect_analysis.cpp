#include "effect/crovuvivaza.h"

#include "effect/block_analysis.h"
#include "platform/critical_section_guard.h"

// The thread holds a reference on the object while it runs, taken before it can run.
void CROVUVIVAZA::StartAnalysisThread() {
    if (hStopEvent != nullptr) ResetEvent(hStopEvent);
    Identity()->AddRef();
    hAnalysisThread = CreateThread(nullptr, 0, AnalysisThreadStart, static_cast<AnalysisHost*>(this), 0, nullptr);
    if (hAnalysisThread == nullptr) Identity()->Release();
}

// A waiting thread wakes at once, so this waits at most for the pass that is running.
void CROVUVIVAZA::StopAnalysisThread() {
    if (hStopEvent != nullptr) SetEvent(hStopEvent);
    if (hAnalysisThread == nullptr) return;
    WaitForSingleObject(hAnalysisThread, INFINITE);
    CloseHandle(hAnalysisThread);
    hAnalysisThread = nullptr;
}

// The block lies on the analysis thread's stack, as the samples do; only the engine's copy runs
// under the lock.
bool CROVUVIVAZA::PullAnalysisSamples(AnalysisSamples& samples) {
    AnalysisBlock block;
    bool bTaken;
    {
        CriticalSectionGuard guard(csEngine);
        bTaken = pEndpointStore != nullptr && pKVProc != nullptr;
        if (bTaken) pKVProc->ReadAnalysisBlock(&block);
    }
    if (bTaken) ReadAnalysisSamples(block, samples);
    return bTaken;
}

IPropertyStore* CROVUVIVAZA::SpectrumStore() { return pEndpointStore.get(); }

SpectrumAnalyser& CROVUVIVAZA::Analyser() { return analyser; }

HANDLE CROVUVIVAZA::StopEvent() { return hStopEvent; }

void CROVUVIVAZA::ReleaseAnalysisReference() { Identity()->Release(); }
