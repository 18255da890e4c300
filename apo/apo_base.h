// The generic part of an audio processing object: registration properties, lock state, the
// stream format fixed at lock time, connection validation and the base format rule.
// IUnknown stays pure: the COM wrapper around the most-derived class supplies it.
#pragma once

#include "platform/apo.h"
#include "platform/sync.h"

class CApoBase : public IAudioProcessingObject,
                 public IAudioProcessingObjectRT,
                 public IAudioProcessingObjectConfiguration {
public:
    // The record is not owned and must outlive the object.
    explicit CApoBase(const APO_REG_PROPERTIES* pRegistration);

    // IAudioProcessingObject (Initialize is the derived class's).
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* pTime) override;
    HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES** ppRegProps) override;
    HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                     IAudioMediaType* pRequestedInputFormat,
                                                     IAudioMediaType** ppSupportedInputFormat) override;
    HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                      IAudioMediaType* pRequestedOutputFormat,
                                                      IAudioMediaType** ppSupportedOutputFormat) override;
    HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32* pu32ChannelCount) override;

    // Own virtuals, in slot order after GetInputChannelCount.
    virtual ~CApoBase();
    // Last step of LockForProcess, under csLock. A negative result aborts the lock.
    virtual HRESULT STDMETHODCALLTYPE OnLockForProcess(UINT32 u32NumInputConnections,
                                                       APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                                       UINT32 u32NumOutputConnections,
                                                       APO_CONNECTION_DESCRIPTOR** ppOutputConnections);
    // Brings a format within what the APO accepts, in place. bOpposite tells the opposite format
    // from the requested one. S_FALSE (1) when it changed the format, S_OK when not, or a failure.
    virtual HRESULT STDMETHODCALLTYPE ConstrainFormat(UNCOMPRESSEDAUDIOFORMAT* pFormat, bool bOpposite);

    // IAudioProcessingObjectConfiguration
    HRESULT STDMETHODCALLTYPE LockForProcess(UINT32 u32NumInputConnections,
                                             APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                             UINT32 u32NumOutputConnections,
                                             APO_CONNECTION_DESCRIPTOR** ppOutputConnections) override;
    HRESULT STDMETHODCALLTYPE UnlockForProcess() override;

    // For the real-time thread: the stream format cached by the last LockForProcess.
    UINT32 GetLockedSamplesPerFrame() const;
    UINT32 GetLockedBytesPerContainer() const;

protected:
    // The shared body of both format queries; pOppositeFormat may be null.
    HRESULT NegotiateFormat(IAudioMediaType* pOppositeFormat, IAudioMediaType* pRequestedFormat,
                            IAudioMediaType** ppSupportedFormat);
    // S_OK when the format agrees with the cached one in the fields the flags select,
    // otherwise APOERR_INVALID_CONNECTION_FORMAT.
    HRESULT CheckConnectionFormat(const UNCOMPRESSEDAUDIOFORMAT& format) const;
    // True when some input buffer's byte range overlaps some output buffer's.
    bool BuffersOverlap(UINT32 u32NumInputConnections, APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                        UINT32 u32NumOutputConnections, APO_CONNECTION_DESCRIPTOR** ppOutputConnections) const;

    bool bLocked;
    bool bInitialized;
    const APO_REG_PROPERTIES* pRegistration;
    CRITICAL_SECTION csLock;
    UINT32 u32LockedSamplesPerFrame;
    UINT32 u32LockedBytesPerContainer;
    UINT32 u32LockedValidBits;
    FLOAT fLockedFramesPerSecond;
};
