#include "analysis/analysis_thread.h"

#include <cstring>

#include "analysis/spectrum_pass.h"
#include "platform/module.h"

DWORD WINAPI AnalysisThreadStart(LPVOID parameter) {
    // The host's last release may let its module go; this code runs on until the thread ends, so
    // the thread holds the module itself and lets go of it as it exits.
    HMODULE hModule = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&AnalysisThreadStart),
                       &hModule);
    RunAnalysisLoop(*static_cast<AnalysisHost*>(parameter));
    if (hModule != nullptr) FreeLibraryAndExitThread(hModule, 1);
    return 1;
}

void RunAnalysisLoop(AnalysisHost& host) {
    DWORD dwWait = WaitForSingleObject(host.StopEvent(), kAnalysisPeriodMs);
    while (dwWait == WAIT_TIMEOUT) {
        RunAnalysisPass(host);
        dwWait = WaitForSingleObject(host.StopEvent(), kAnalysisPeriodMs);
    }
    host.ReleaseAnalysisReference();
}

void RunAnalysisPass(AnalysisHost& host) {
    AnalysisSamples samples;
    if (!host.PullAnalysisSamples(samples)) return;
    SpectrumRecord record;
    host.Analyser().ComputeRecord(samples, record);
    PublishSpectrumRecord(host.SpectrumStore(), record);
}

void PublishSpectrumRecord(IPropertyStore* store, const SpectrumRecord& record) {
    PROPVARIANT value;
    std::memset(&value, 0, sizeof(value));
    value.vt = VT_BLOB;
    value.blob.cbSize = sizeof(SpectrumRecord);
    value.blob.pBlobData = reinterpret_cast<BYTE*>(const_cast<SpectrumRecord*>(&record));
    store->SetValue(PKEY_SpectrumData, value);
}

void PublishZeroRecord(IPropertyStore* store) {
    SpectrumRecord record;
    std::memset(&record, 0, sizeof(record));
    PublishSpectrumRecord(store, record);
}
