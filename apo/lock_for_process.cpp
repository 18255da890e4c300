/*
 * Locking takes a set of connections through a fixed series of checks and marks the object locked
 * only when they and OnLockForProcess succeed. Array presence comes first, then the counts, the
 * remaining descriptors, the pairwise format queries, the agreement of each connection, and last
 * the frame counts and buffer overlap. Flags in the registration record choose which format fields
 * must agree, and CheckConnectionFormat compares each connection with the values cached from the
 * first one. Lock and unlock share csLock and bLocked, so two threads cannot interleave them on
 * one object.
 */
#include "apo/apo_base.h"
#include "platform/com_ref.h"
#include "platform/critical_section_guard.h"

namespace {

bool HasFlag(const APO_REG_PROPERTIES* pRegistration, APO_FLAG flag) { return (pRegistration->Flags & flag) != 0; }

// Looks no further than element 0, because the count has not yet been tested against the record. A
// count of 0 makes a null array acceptable.
bool ArrayMissing(UINT32 u32Count, APO_CONNECTION_DESCRIPTOR** ppConnections) {
    return u32Count > 0 && (ppConnections == nullptr || ppConnections[0] == nullptr);
}

// Only called once the count is known to lie within the record's limits.
bool LaterDescriptorMissing(UINT32 u32Count, APO_CONNECTION_DESCRIPTOR** ppConnections) {
    // Starts at 1 because ArrayMissing has covered element 0; with a count of 0 the array pointer,
    // which may be null, is not touched.
    for (UINT32 i = 1; i < u32Count; ++i)
        if (ppConnections[i] == nullptr) return true;
    return false;
}

// Half-open: end is the first address past the buffer, so buffers that merely touch do not
// overlap.
struct ByteRange {
    UINT_PTR start;
    UINT_PTR end;
};

// False when the descriptor's format cannot be read.
bool BufferRange(const APO_CONNECTION_DESCRIPTOR& connection, ByteRange& range) {
    UNCOMPRESSEDAUDIOFORMAT format;
    if (connection.pFormat == nullptr || FAILED(connection.pFormat->GetUncompressedAudioFormat(&format))) return false;
    range.start = connection.pBuffer;
    // For example, 480 frames of 2 samples in 4-byte containers span 480 * 4 * 2 = 3840 bytes.
    range.end = connection.pBuffer + UINT_PTR(connection.u32MaxFrameCount) *
                                         UINT_PTR(format.dwBytesPerSampleContainer) *
                                         UINT_PTR(format.dwSamplesPerFrame);
    return true;
}

bool RangesOverlap(const ByteRange& in, const ByteRange& out) {
    // The three terms are an input that starts inside the output, ends inside it, or encloses it.
    // Against an output of [100, 200), an input of [200, 300) fails all three, and [50, 250) meets
    // only the third.
    return (in.start >= out.start && in.start < out.end) || (in.end > out.start && in.end <= out.end) ||
           (in.start < out.start && in.end > out.end);
}

}  // namespace

HRESULT STDMETHODCALLTYPE CApoBase::LockForProcess(UINT32 u32NumInputConnections,
                                                   APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                                   UINT32 u32NumOutputConnections,
                                                   APO_CONNECTION_DESCRIPTOR** ppOutputConnections) {
    // Held for the whole of a lock or unlock, on every path.
    CriticalSectionGuard guard(csLock);

    // Refused before anything is cached, so the values of the lock in force stay as they are.
    if (bLocked) return APOERR_APO_LOCKED;

    if (ArrayMissing(u32NumInputConnections, ppInputConnections)) return E_POINTER;
    if (ArrayMissing(u32NumOutputConnections, ppOutputConnections)) return E_POINTER;

    if (u32NumInputConnections < pRegistration->u32MinInputConnections ||
        u32NumInputConnections > pRegistration->u32MaxInputConnections ||
        u32NumOutputConnections < pRegistration->u32MinOutputConnections ||
        u32NumOutputConnections > pRegistration->u32MaxOutputConnections)
        return APOERR_NUM_CONNECTIONS_INVALID;

    // After the count test, so that a bogus count never walks past the caller's array.
    if (LaterDescriptorMissing(u32NumInputConnections, ppInputConnections)) return E_POINTER;
    if (LaterDescriptorMissing(u32NumOutputConnections, ppOutputConnections)) return E_POINTER;

    // The first connection sets the format that every other one must agree with. What is cached
    // here stays even when a later step fails.
    APO_CONNECTION_DESCRIPTOR* pFirst = u32NumInputConnections > 0    ? ppInputConnections[0]
                                        : u32NumOutputConnections > 0 ? ppOutputConnections[0]
                                                                      : nullptr;
    // With no connections on either side, nothing is cached and the loops below do nothing, but
    // OnLockForProcess is still called.
    if (pFirst != nullptr) {
        if (pFirst->pFormat == nullptr) return E_POINTER;
        UNCOMPRESSEDAUDIOFORMAT format;
        HRESULT hr = pFirst->pFormat->GetUncompressedAudioFormat(&format);
        if (FAILED(hr)) return hr;
        // A field is cached only under its flag, and CheckConnectionFormat tests the same flags,
        // so a value left from an earlier lock is not compared.
        if (HasFlag(pRegistration, APO_FLAG_SAMPLESPERFRAME_MUST_MATCH))
            u32LockedSamplesPerFrame = format.dwSamplesPerFrame;
        if (HasFlag(pRegistration, APO_FLAG_BITSPERSAMPLE_MUST_MATCH)) {
            u32LockedValidBits = format.dwValidBitsPerSample;
            u32LockedBytesPerContainer = format.dwBytesPerSampleContainer;
        }
        if (HasFlag(pRegistration, APO_FLAG_FRAMESPERSECOND_MUST_MATCH))
            fLockedFramesPerSecond = format.fFramesPerSecond;
    }

    for (UINT32 i = 0; i < u32NumInputConnections; ++i) {
        IAudioMediaType* pInputFormat = ppInputConnections[i]->pFormat;
        for (UINT32 j = 0; j < u32NumOutputConnections; ++j) {
            IAudioMediaType* pOutputFormat = ppOutputConnections[j]->pFormat;
            // Out() empties the slot first, so that only what each query leaves in it is released.
            ComRef<IAudioMediaType> pSupported;
            HRESULT hr = IsOutputFormatSupported(pInputFormat, pOutputFormat, pSupported.Out());
            // Compared with S_OK rather than tested with SUCCEEDED, because S_FALSE, a suggestion
            // of some other format, must refuse the lock too.
            if (hr != S_OK) return APOERR_FORMAT_NOT_SUPPORTED;
            hr = IsInputFormatSupported(pOutputFormat, pInputFormat, pSupported.Out());
            if (hr != S_OK) return APOERR_FORMAT_NOT_SUPPORTED;
        }
    }

    auto checkConnections = [this](UINT32 u32Count, APO_CONNECTION_DESCRIPTOR** ppConnections) {
        for (UINT32 i = 0; i < u32Count; ++i) {
            const APO_CONNECTION_DESCRIPTOR* pConnection = ppConnections[i];
            if (pConnection->u32Signature != APO_CONNECTION_DESCRIPTOR_SIGNATURE) return E_INVALIDARG;
            if (pConnection->pFormat == nullptr) return E_POINTER;
            UNCOMPRESSEDAUDIOFORMAT format;
            HRESULT hr = pConnection->pFormat->GetUncompressedAudioFormat(&format);
            if (FAILED(hr)) return hr;
            // The first connection meets its own cached values here and so agrees, except that a
            // NaN frame rate fails even against itself when rates must match.
            hr = CheckConnectionFormat(format);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    };
    HRESULT hr = checkConnections(u32NumInputConnections, ppInputConnections);
    if (FAILED(hr)) return hr;
    hr = checkConnections(u32NumOutputConnections, ppOutputConnections);
    if (FAILED(hr)) return hr;

    if (u32NumInputConnections > 0 && u32NumOutputConnections > 0) {
        // At equal rates the output needs room for the largest input block: 480 frames in and 441
        // out is refused, 480 in and 512 out passes. Only the first connection of each side is
        // compared.
        if (HasFlag(pRegistration, APO_FLAG_FRAMESPERSECOND_MUST_MATCH) &&
            ppInputConnections[0]->u32MaxFrameCount > ppOutputConnections[0]->u32MaxFrameCount)
            return APOERR_INVALID_OUTPUT_MAXFRAMECOUNT;
        if (!HasFlag(pRegistration, APO_FLAG_INPLACE) &&
            BuffersOverlap(u32NumInputConnections, ppInputConnections, u32NumOutputConnections, ppOutputConnections))
            return APOERR_BUFFERS_OVERLAP;
    }

    // Runs with csLock held and bLocked still false. A failure is returned unchanged and leaves
    // the object unlocked, so the caller can try again.
    hr = OnLockForProcess(u32NumInputConnections, ppInputConnections, u32NumOutputConnections, ppOutputConnections);
    if (SUCCEEDED(hr)) bLocked = true;
    return hr;
}

HRESULT STDMETHODCALLTYPE CApoBase::UnlockForProcess() {
    CriticalSectionGuard guard(csLock);
    if (!bLocked) return APOERR_ALREADY_UNLOCKED;
    bLocked = false;
    return S_OK;
}

// Container size counts as well as valid bits: 24 valid bits in 3 bytes do not match 24 in 4. A
// record with none of the three flags accepts any format here.
HRESULT CApoBase::CheckConnectionFormat(const UNCOMPRESSEDAUDIOFORMAT& format) const {
    if (HasFlag(pRegistration, APO_FLAG_SAMPLESPERFRAME_MUST_MATCH) &&
        format.dwSamplesPerFrame != u32LockedSamplesPerFrame)
        return APOERR_INVALID_CONNECTION_FORMAT;
    if (HasFlag(pRegistration, APO_FLAG_BITSPERSAMPLE_MUST_MATCH) &&
        (format.dwValidBitsPerSample != u32LockedValidBits ||
         format.dwBytesPerSampleContainer != u32LockedBytesPerContainer))
        return APOERR_INVALID_CONNECTION_FORMAT;
    // Written as a negated equality so that a NaN on either side is a mismatch.
    if (HasFlag(pRegistration, APO_FLAG_FRAMESPERSECOND_MUST_MATCH) &&
        !(format.fFramesPerSecond == fLockedFramesPerSecond))
        return APOERR_INVALID_CONNECTION_FORMAT;
    return S_OK;
}

bool CApoBase::BuffersOverlap(UINT32 u32NumInputConnections, APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                              UINT32 u32NumOutputConnections, APO_CONNECTION_DESCRIPTOR** ppOutputConnections) const {
    for (UINT32 i = 0; i < u32NumInputConnections; ++i) {
        // A zero address means the descriptor names no buffer, so there is no range to compare.
        if (ppInputConnections[i]->pBuffer == 0) continue;
        ByteRange input;
        if (!BufferRange(*ppInputConnections[i], input)) return false;
        for (UINT32 j = 0; j < u32NumOutputConnections; ++j) {
            if (ppOutputConnections[j]->pBuffer == 0) continue;
            ByteRange output;
            if (!BufferRange(*ppOutputConnections[j], output)) return false;
            if (RangesOverlap(input, output)) return true;
        }
    }
    return false;
}
