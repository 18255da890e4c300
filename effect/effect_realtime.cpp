// The real-time path: no allocation, no lock, no system call, no wait.
#include <emmintrin.h>

#include "apo/rt_sections.h"
#include "effect/crovuvivaza.h"

namespace {

// The module moves the bytes itself, 16 at a time with SSE2, which every target has: the library's
// memcpy and memmove lie outside RT_CODE, behind the import table. The empty asm hides each loop's
// progress from the optimiser, so that no compiler version or optimisation level can turn a loop
// back into one of those calls.
// Each step loads all it moves before it stores, so that a store never lands on bytes still to be
// read: forward when the output starts below the input, backward when it starts inside it.
#define RT_HIDE(p) asm("" : "+r"(p))

RT_CODE_SECTION void CopyForward(unsigned char* to, const unsigned char* from, size_t cb) {
    for (; cb >= 64; cb -= 64, to += 64, from += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 48), d);
        RT_HIDE(from);
    }
    for (; cb >= 16; cb -= 16, to += 16, from += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        RT_HIDE(from);
    }
    for (; cb > 0; --cb, ++to, ++from) {
        *to = *from;
        RT_HIDE(from);
    }
}

RT_CODE_SECTION void CopyBackward(unsigned char* to, const unsigned char* from, size_t cb) {
    for (; cb >= 64; cb -= 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + cb - 64));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + cb - 48));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + cb - 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + cb - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + cb - 64), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + cb - 48), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + cb - 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + cb - 16), d);
        RT_HIDE(cb);
    }
    for (; cb >= 16; cb -= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + cb - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + cb - 16)));
        RT_HIDE(cb);
    }
    for (; cb > 0; --cb) {
        to[cb - 1] = from[cb - 1];
        RT_HIDE(cb);
    }
}

// Input to output, tolerating overlap; nothing to do when they are one buffer.
RT_CODE_SECTION void CopyBuffer(const APO_CONNECTION_PROPERTY& in, const APO_CONNECTION_PROPERTY& out, size_t cb) {
    auto* to = reinterpret_cast<unsigned char*>(out.pBuffer);
    const auto* from = reinterpret_cast<const unsigned char*>(in.pBuffer);
    if (out.pBuffer == in.pBuffer) return;
    if (out.pBuffer > in.pBuffer && out.pBuffer - in.pBuffer < cb)
        CopyBackward(to, from, cb);
    else
        CopyForward(to, from, cb);
}

}  // namespace

RT_CODE_SECTION void STDMETHODCALLTYPE CROVUVIVAZA::APOProcess(UINT32 u32NumInputConnections,
                                                               APO_CONNECTION_PROPERTY** ppInputConnections,
                                                               UINT32 u32NumOutputConnections,
                                                               APO_CONNECTION_PROPERTY** ppOutputConnections) {
    APO_CONNECTION_PROPERTY& in = *ppInputConnections[0];
    APO_CONNECTION_PROPERTY& out = *ppOutputConnections[0];
    switch (in.u32BufferFlags) {
    case BUFFER_VALID: {
        const size_t cb = size_t(in.u32ValidFrameCount) * GetLockedBytesPerContainer() * GetLockedSamplesPerFrame();
        if (pKVProcessor != nullptr) {
            if (pInnerApoRT != nullptr)
                pInnerApoRT->APOProcess(u32NumInputConnections, ppInputConnections, u32NumOutputConnections,
                                        ppOutputConnections);
            else
                CopyBuffer(in, out, cb);
            float* pSamples = reinterpret_cast<float*>(out.pBuffer);
            pKVProcessor->Process(pSamples, pSamples, in.u32ValidFrameCount);
        } else if (u32NumOutputConnections != 0) {
            CopyBuffer(in, out, cb);
        }
        out.u32ValidFrameCount = in.u32ValidFrameCount;
        out.u32BufferFlags = in.u32BufferFlags;
        break;
    }
    case BUFFER_SILENT:
        out.u32ValidFrameCount = in.u32ValidFrameCount;
        out.u32BufferFlags = in.u32BufferFlags;
        break;
    default:
        break;
    }
}

RT_CODE_SECTION UINT32 STDMETHODCALLTYPE CROVUVIVAZA::CalcInputFrames(UINT32 u32OutputFrameCount) {
    return u32OutputFrameCount;
}

RT_CODE_SECTION UINT32 STDMETHODCALLTYPE CROVUVIVAZA::CalcOutputFrames(UINT32 u32InputFrameCount) {
    return u32InputFrameCount;
}
