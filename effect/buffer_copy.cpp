// The copy's kernels live in RT_CODE: the library's memcpy and memmove lie outside it, behind the
// import table. The empty asm hides each loop's progress from the optimiser, so that no compiler
// version or optimisation level can turn a loop back into one of those calls.
// Each step loads all it moves before it stores, so that a store never lands on bytes still to be
// read: forward when the output starts below the input, backward when it starts inside it.
#include "effect/buffer_copy.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>

#include "apo/rt_sections.h"

namespace {

#define RT_HIDE(p) asm("" : "+r"(p))

__attribute__((always_inline)) inline bool CopiesBackward(unsigned char* to, const unsigned char* from, size_t cb) {
    return to > from && size_t(to - from) < cb;
}

RT_CODE_SECTION void CopyForwardSse2(unsigned char* to, const unsigned char* from, size_t cb) {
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

RT_CODE_SECTION void CopyBackwardSse2(unsigned char* to, const unsigned char* from, size_t cb) {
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

// 128 bytes a step in 32-byte moves, so that a store carries twice what an SSE2 one does; the rest,
// under 128 bytes, goes to the SSE2 loops. The upper halves are cleared before them by hand: GCC 12
// leaves out its own vzeroupper before a tail call, and legacy SSE code after dirty upper halves
// pays a transition on many processors.
RT_CODE_SECTION __attribute__((target("avx"))) void CopyForwardAvx(unsigned char* to, const unsigned char* from,
                                                                   size_t cb) {
    size_t head = size_t(-reinterpret_cast<uintptr_t>(to) & 31);
    if (head > cb) head = cb;
    CopyForwardSse2(to, from, head);
    to += head;
    from += head;
    cb -= head;
    for (; cb >= 128; cb -= 128, to += 128, from += 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 64));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 64), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 96), d);
        RT_HIDE(from);
    }
    _mm256_zeroupper();
    CopyForwardSse2(to, from, cb);
}

RT_CODE_SECTION __attribute__((target("avx"))) void CopyBackwardAvx(unsigned char* to, const unsigned char* from,
                                                                    size_t cb) {
    size_t tail = size_t(reinterpret_cast<uintptr_t>(to + cb) & 31);
    if (tail > cb) tail = cb;
    cb -= tail;
    CopyBackwardSse2(to + cb, from + cb, tail);
    for (; cb >= 128; cb -= 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + cb - 128));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + cb - 96));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + cb - 64));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + cb - 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + cb - 128), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + cb - 96), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + cb - 64), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + cb - 32), d);
        RT_HIDE(cb);
    }
    _mm256_zeroupper();
    CopyBackwardSse2(to, from, cb);
}

}  // namespace

RT_CODE_SECTION void CopyBytesSse2(unsigned char* to, const unsigned char* from, size_t cb) {
    if (CopiesBackward(to, from, cb))
        CopyBackwardSse2(to, from, cb);
    else
        CopyForwardSse2(to, from, cb);
}

RT_CODE_SECTION __attribute__((target("avx"))) void CopyBytesAvx(unsigned char* to, const unsigned char* from,
                                                                 size_t cb) {
    if (CopiesBackward(to, from, cb))
        CopyBackwardAvx(to, from, cb);
    else
        CopyForwardAvx(to, from, cb);
}

bool ProcessorRunsAvx() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    // xgetbv exists only where the system has turned on XSAVE (OSXSAVE).
    if ((ecx & bit_AVX) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
    uint32_t xcr0Low = 0, xcr0High = 0;
    asm volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    // XCR0 bit 1: SSE state, bit 2: the upper halves of the YMM registers.
    return (xcr0Low & 0x6) == 0x6;
}

CopyKernel ChooseCopyKernel() { return ProcessorRunsAvx() ? CopyBytesAvx : CopyBytesSse2; }
