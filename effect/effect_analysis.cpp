#include "effect/crovuvivaza.h"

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

bool CROVUVIVAZA::PullAnalysisBlock(AnalysisBlock* block) {
    EnterCriticalSection(&csEngine);
    const bool bTaken = pEndpointStore != nullptr && pKVProc != nullptr;
    if (bTaken) pKVProc->ReadAnalysisBlock(block);
    LeaveCriticalSection(&csEngine);
    return bTaken;
}

IPropertyStore* CROVUVIVAZA::SpectrumStore() { return pEndpointStore.get(); }

AnalyserState& CROVUVIVAZA::Analyser() { return analyser; }

HANDLE CROVUVIVAZA::StopEvent() { return hStopEvent; }

void CROVUVIVAZA::ReleaseAnalysisReference() { Identity()->Release(); }
