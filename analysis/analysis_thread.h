// The analysis thread: every 200 ms it pulls the engine's latest analysis block, turns it into a
// spectrum record and publishes the record on the endpoint's property store.
#pragma once

#include "analysis/spectrum_record.h"
#include "platform/com.h"
#include "platform/module_ids.h"
#include "platform/sync.h"

struct SpectrumAnalyser;
struct AnalysisSamples;

// What the thread needs of the object it analyses for. The host knows the engine; the thread
// knows only what the analyser reads of the engine's block.
class AnalysisHost {
public:
    // Under the engine lock: reads the engine's block when both the endpoint store and the engine
    // exist, and tells whether it did; outside the lock, copies what the analyser reads of it
    // into samples.
    virtual bool PullAnalysisSamples(AnalysisSamples& samples) = 0;
    // Where records go. Valid for as long as the thread holds its reference.
    virtual IPropertyStore* SpectrumStore() = 0;
    // The window, the smoothed spectra and the pass's scratch; the thread is their only user
    // while it runs.
    virtual SpectrumAnalyser& Analyser() = 0;
    // Auto-reset; signalled to end the loop.
    virtual HANDLE StopEvent() = 0;
    // Gives back the reference taken for the thread. The host may be gone afterwards.
    virtual void ReleaseAnalysisReference() = 0;

protected:
    ~AnalysisHost() = default;
};

// Milliseconds between the end of one pass and the start of the next.
constexpr DWORD kAnalysisPeriodMs = 200;

// Thread start routine; the parameter is the AnalysisHost. Keeps this code's module loaded until
// the thread has ended, and exits with 1.
DWORD WINAPI AnalysisThreadStart(LPVOID parameter);
// Waits, passes while the waits time out, then gives back the thread's reference.
void RunAnalysisLoop(AnalysisHost& host);
// One pull, computation and publication; nothing is published when no block was taken.
void RunAnalysisPass(AnalysisHost& host);

// Sets the record on the store under PKEY_SpectrumData. The variant does not own the record.
void PublishSpectrumRecord(IPropertyStore* store, const SpectrumRecord& record);
// The 472 zero bytes that the unlock leaves behind.
void PublishZeroRecord(IPropertyStore* store);
