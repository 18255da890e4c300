#include "analysis/processor_facts.h"

#include <cpuid.h>

#include <cstdint>

namespace {

// The system's enabled register state; xgetbv exists only where it has turned on XSAVE (OSXSAVE).
uint64_t ReadXcr0() {
    uint32_t low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return uint64_t(high) << 32 | low;
}

// Leaf 7's bits that <cpuid.h> does not name.
constexpr unsigned int kErmsInEbx = 1u << 9;
constexpr unsigned int kFsrmInEdx = 1u << 4;
// XCR0: bit 1 the SSE state, bit 2 the upper halves of the YMM registers, bits 5 to 7 the mask
// registers, the upper halves of ZMM0-15 and ZMM16-31.
constexpr uint64_t kYmmState = 0x6;
constexpr uint64_t kZmmState = 0xE6;

}  // namespace

ProcessorFacts ReadProcessorFacts() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return {};
    const uint64_t xcr0 = (ecx & bit_OSXSAVE) != 0 ? ReadXcr0() : 0;
    const bool avx = (ecx & bit_AVX) != 0 && (xcr0 & kYmmState) == kYmmState;
    // No leaf 7 (an old processor): none of its features.
    unsigned int ebx7 = 0, ecx7 = 0, edx7 = 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx7, &ecx7, &edx7)) ebx7 = edx7 = 0;
    const bool avx512 = (ebx7 & bit_AVX512F) != 0 && (ebx7 & bit_AVX512VL) != 0;
    return {.avx = avx,
            .avx512 = avx && avx512 && (xcr0 & kZmmState) == kZmmState,
            .erms = (ebx7 & kErmsInEbx) != 0,
            .fsrm = (edx7 & kFsrmInEdx) != 0};
}
