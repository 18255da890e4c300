// What the processor runs and the system saves on a thread switch, as the module's kernels
// choose by it: the analyser's pass and the real-time copy. Read once, when an effect object is
// made, never on the real-time thread.
#pragma once

struct ProcessorFacts {
    bool avx;     // AVX, and the system saves the upper halves of the YMM registers
    bool avx512;  // AVX, AVX-512F and VL, and the system saves the ZMM and the mask registers
    bool erms;    // enhanced rep movsb: string moves are fast
    bool fsrm;    // fast short rep movsb: short string moves are fast too
};

// Asks the processor (cpuid, which can trap to a hypervisor) and the system (xgetbv).
ProcessorFacts ReadProcessorFacts();
