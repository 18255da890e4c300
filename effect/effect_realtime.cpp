// The real-time path: no allocation, no lock, no system call, no wait.
#include "apo/rt_sections.h"
#include "effect/crovuvivaza.h"

namespace {

// Input to output, tolerating overlap; nothing to do when they are one buffer.
RT_CODE_SECTION void CopyBuffer(CopyKernel copy, const APO_CONNECTION_PROPERTY& in, const APO_CONNECTION_PROPERTY& out,
                                size_t cb) {
    // Only equal start addresses count as one buffer; buffers that partly overlap still go to the
    // copy kernel.
    if (out.pBuffer == in.pBuffer) return;
    copy(reinterpret_cast<unsigned char*>(out.pBuffer), reinterpret_cast<const unsigned char*>(in.pBuffer), cb);
}

}  // namespace

// Runs on pointers set up by Initialize and LockForProcess and takes no lock, so it must not
// overlap UnlockForProcess, which destroys the engine behind pKVProcessor.
RT_CODE_SECTION void STDMETHODCALLTYPE CROVUVIVAZA::APOProcess(UINT32 u32NumInputConnections,
                                                               APO_CONNECTION_PROPERTY** ppInputConnections,
                                                               UINT32 u32NumOutputConnections,
                                                               APO_CONNECTION_PROPERTY** ppOutputConnections) {
    APO_CONNECTION_PROPERTY& in = *ppInputConnections[0];
    APO_CONNECTION_PROPERTY& out = *ppOutputConnections[0];
    switch (in.u32BufferFlags) {
    case BUFFER_VALID: {
        // The cast comes first so that the whole product is computed in size_t: 480 frames of
        // 4-byte samples in 2 channels give 3840 bytes.
        const size_t cb = size_t(in.u32ValidFrameCount) * GetLockedBytesPerContainer() * GetLockedSamplesPerFrame();
        // Null when no engine was loaded, when it gave no processor, and after the first unlock;
        // the inner APO is then skipped too and the input is just copied.
        if (pKVProcessor != nullptr) {
            if (pInnerApoRT != nullptr)
                pInnerApoRT->APOProcess(u32NumInputConnections, ppInputConnections, u32NumOutputConnections,
                                        ppOutputConnections);
            else
                CopyBuffer(pfnCopy, in, out, cb);
            // The engine works in place on what the inner APO or the copy left in the output, so
            // it must run after them and the samples must be 32-bit floats.
            float* pSamples = reinterpret_cast<float*>(out.pBuffer);
            pKVProcessor->Process(pSamples, pSamples, in.u32ValidFrameCount);
        } else if (u32NumOutputConnections != 0) {
            CopyBuffer(pfnCopy, in, out, cb);
        }
        // Set last, so these values replace whatever the inner APO wrote to the output connection.
        out.u32ValidFrameCount = in.u32ValidFrameCount;
        out.u32BufferFlags = in.u32BufferFlags;
        break;
    }
    // No samples are touched and the engine is not run, so its history does not advance during
    // silence.
    case BUFFER_SILENT:
        out.u32ValidFrameCount = in.u32ValidFrameCount;
        out.u32BufferFlags = in.u32BufferFlags;
        break;
    default:
        break;
    }
}

// Frames map one to one, as APOProcess passes the input's frame count on unchanged.
RT_CODE_SECTION UINT32 STDMETHODCALLTYPE CROVUVIVAZA::CalcInputFrames(UINT32 u32OutputFrameCount) {
    return u32OutputFrameCount;
}

RT_CODE_SECTION UINT32 STDMETHODCALLTYPE CROVUVIVAZA::CalcOutputFrames(UINT32 u32InputFrameCount) {
    return u32InputFrameCount;
}
