// A concrete CApoBase for the tests: it supplies IUnknown and the effect's own methods, counts
// the format queries that LockForProcess makes, and opens the base's internals to the tests.
#pragma once

#include "apo/apo_base.h"

class TestApo : public CApoBase {
public:
    explicit TestApo(const APO_REG_PROPERTIES* pRegistration) : CApoBase(pRegistration) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // No real counting: both calls answer 1 and nothing is deleted, so the test that creates the
    // object owns it and must keep it alive for as long as anything uses it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Initialize(UINT32, BYTE*) override { return S_OK; }
    void STDMETHODCALLTYPE APOProcess(UINT32, APO_CONNECTION_PROPERTY**, UINT32, APO_CONNECTION_PROPERTY**) override {}
    // Input and output frame counts are the same, so this effect neither adds latency nor changes
    // the rate.
    UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 u32Frames) override { return u32Frames; }
    UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 u32Frames) override { return u32Frames; }

    HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* pOpposite, IAudioMediaType* pRequested,
                                                     IAudioMediaType** ppSupported) override {
        // Counted before the base is asked, so a query that the base refuses counts as well.
        ++inputQueries;
        return CApoBase::IsInputFormatSupported(pOpposite, pRequested, ppSupported);
    }
    HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* pOpposite, IAudioMediaType* pRequested,
                                                      IAudioMediaType** ppSupported) override {
        ++outputQueries;
        return CApoBase::IsOutputFormatSupported(pOpposite, pRequested, ppSupported);
    }
    // The base's hook unless a test scripts another answer.
    HRESULT STDMETHODCALLTYPE OnLockForProcess(UINT32 u32NumIn, APO_CONNECTION_DESCRIPTOR** ppIn, UINT32 u32NumOut,
                                               APO_CONNECTION_DESCRIPTOR** ppOut) override {
        ++hookCalls;
        // Any hookResult other than S_OK, success codes included, is returned as it stands and the
        // base's hook is not run. The call is counted either way.
        return hookResult == S_OK ? CApoBase::OnLockForProcess(u32NumIn, ppIn, u32NumOut, ppOut) : hookResult;
    }

    using CApoBase::bInitialized;
    using CApoBase::bLocked;
    using CApoBase::BuffersOverlap;
    using CApoBase::CheckConnectionFormat;
    using CApoBase::fLockedFramesPerSecond;
    using CApoBase::u32LockedBytesPerContainer;
    using CApoBase::u32LockedSamplesPerFrame;
    using CApoBase::u32LockedValidBits;

    // Nothing here sets the counters back, so a test that locks more than once sees the sum and
    // has to compare with an earlier reading.
    int inputQueries = 0;
    int outputQueries = 0;
    int hookCalls = 0;
    HRESULT hookResult = S_OK;
};
