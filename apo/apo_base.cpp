/*
 * Supplies the common part of an audio processing object: initial lock state, a critical section,
 * and default answers to the simpler interface calls. Latency is reported as zero, and Reset and
 * OnLockForProcess accept without doing anything. The channel count and container size come from
 * fields that start at zero.
 */
#include "apo/apo_base.h"

#include <cstring>

#include "apo/rt_sections.h"
#include "platform/com.h"

// Keeps the registration pointer without copying the record, so the record must outlive this
// object.
CApoBase::CApoBase(const APO_REG_PROPERTIES* pRegistration)
    : bLocked(false),
      bInitialized(false),
      pRegistration(pRegistration),
      u32LockedSamplesPerFrame(0),
      u32LockedBytesPerContainer(0),
      u32LockedValidBits(0),
      fLockedFramesPerSecond(0.0f) {
    InitializeCriticalSection(&csLock);
}

CApoBase::~CApoBase() { DeleteCriticalSection(&csLock); }

HRESULT STDMETHODCALLTYPE CApoBase::Reset() { return S_OK; }

HRESULT STDMETHODCALLTYPE CApoBase::GetLatency(HNSTIME* pTime) {
    if (pTime == nullptr) return E_POINTER;
    *pTime = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CApoBase::GetRegistrationProperties(APO_REG_PROPERTIES** ppRegProps) {
    if (ppRegProps == nullptr) return E_POINTER;
    // The record carries one interface entry inline; further entries follow it.
    const UINT32 u32ExtraInterfaces = pRegistration->u32NumAPOInterfaces > 1 ? pRegistration->u32NumAPOInterfaces - 1
                                                                             : 0;
    // With three interfaces, two IIDs are added to the structure's size; with none or one, nothing
    // is added.
    const size_t cbProperties = sizeof(APO_REG_PROPERTIES) + size_t(u32ExtraInterfaces) * sizeof(IID);
    // The caller owns this copy and releases it with CoTaskMemFree. If allocation fails, the
    // output pointer is left untouched.
    void* pCopy = CoTaskMemAlloc(cbProperties);
    if (pCopy == nullptr) return E_OUTOFMEMORY;
    std::memcpy(pCopy, pRegistration, cbProperties);
    *ppRegProps = static_cast<APO_REG_PROPERTIES*>(pCopy);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CApoBase::GetInputChannelCount(UINT32* pu32ChannelCount) {
    // Checked before the pointer, so an uninitialised object reports that state even when given
    // null.
    if (!bInitialized) return APOERR_NOT_INITIALIZED;
    if (pu32ChannelCount == nullptr) return E_POINTER;
    *pu32ChannelCount = u32LockedSamplesPerFrame;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CApoBase::OnLockForProcess(UINT32, APO_CONNECTION_DESCRIPTOR**, UINT32,
                                                     APO_CONNECTION_DESCRIPTOR**) {
    return S_OK;
}

// Reads the field without entering csLock, so the call never waits.
RT_CODE_SECTION UINT32 CApoBase::GetLockedSamplesPerFrame() const { return u32LockedSamplesPerFrame; }

RT_CODE_SECTION UINT32 CApoBase::GetLockedBytesPerContainer() const { return u32LockedBytesPerContainer; }
