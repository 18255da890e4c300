// The platform's inner APO {7DB4E5AD-B7FA-43D1-AEB4-C7DA22682CD3}, as the test process supplies
// it: accepts every format, copies each valid buffer through and counts what it is asked.
#pragma once

#include <atomic>

#include "platform/apo.h"

// The three interfaces each bring their own IUnknown, and the single set of overrides below serves
// them all, so references taken through different interfaces land in one count. That count is only
// watched: the object does not delete itself at zero, and its owner must keep it alive while
// clients hold pointers.
class FakeInnerApo final : public IAudioProcessingObject,
                           public IAudioProcessingObjectRT,
                           public IAudioProcessingObjectConfiguration {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* pTime) override;
    HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES** ppRegProps) override;
    HRESULT STDMETHODCALLTYPE Initialize(UINT32 cbDataSize, BYTE* pbyData) override;
    HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                     IAudioMediaType* pRequestedInputFormat,
                                                     IAudioMediaType** ppSupportedInputFormat) override;
    HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                      IAudioMediaType* pRequestedOutputFormat,
                                                      IAudioMediaType** ppSupportedOutputFormat) override;
    HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32* pu32ChannelCount) override;

    void STDMETHODCALLTYPE APOProcess(UINT32 u32NumInputConnections, APO_CONNECTION_PROPERTY** ppInputConnections,
                                      UINT32 u32NumOutputConnections,
                                      APO_CONNECTION_PROPERTY** ppOutputConnections) override;
    // Input and output frames match one to one, in line with a plain copy without rate conversion.
    UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 u32OutputFrameCount) override { return u32OutputFrameCount; }
    UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 u32InputFrameCount) override { return u32InputFrameCount; }

    HRESULT STDMETHODCALLTYPE LockForProcess(UINT32 u32NumInputConnections,
                                             APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                             UINT32 u32NumOutputConnections,
                                             APO_CONNECTION_DESCRIPTOR** ppOutputConnections) override;
    HRESULT STDMETHODCALLTYPE UnlockForProcess() override;

    // The size given to the last successful Initialize; zero if there was none.
    UINT32 InitializedWith() const { return initializedWith; }
    // Input and output queries share this count.
    unsigned FormatQueries() const { return formatQueries; }
    // Counts attempts, including locks that failed, so it can exceed the number of successful
    // ones.
    unsigned Locks() const { return locks; }
    unsigned Unlocks() const { return unlocks; }
    // Includes calls without connections, which copy nothing.
    unsigned Processed() const { return processed; }
    // Includes the initial one, so an object that no client holds reports 1.
    ULONG References() const { return refs; }

private:
    std::atomic<ULONG> refs{1};
    // Atomics let the test read these values while another thread is calling in.
    std::atomic<UINT32> initializedWith{0};
    std::atomic<unsigned> formatQueries{0};
    std::atomic<unsigned> locks{0};
    std::atomic<unsigned> unlocks{0};
    std::atomic<unsigned> processed{0};
    // Written by a successful lock and read by APOProcess; zero until then.
    std::atomic<UINT32> bytesPerFrame{0};
};
