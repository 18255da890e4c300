// The real-time copy of input to output: kernels of the module's own, one for each kind of
// processor that wants its own, and the choice among them, made once off the real-time thread.
#pragma once

#include <cstddef>

// Copies cb bytes from `from` to `to` as memmove does: the two may overlap anywhere.
using CopyKernel = void (*)(unsigned char* to, const unsigned char* from, size_t cb);

// 16-byte moves; every target has SSE2.
void CopyBytesSse2(unsigned char* to, const unsigned char* from, size_t cb);
// 32-byte moves; runs only where ProcessorRunsAvx().
void CopyBytesAvx(unsigned char* to, const unsigned char* from, size_t cb);

// The processor has AVX and the system saves its registers on a thread switch. Asks the
// processor (cpuid, which can trap to a hypervisor), so never on the real-time thread.
bool ProcessorRunsAvx();

// The fastest kernel this processor runs; asks the processor as ProcessorRunsAvx does.
CopyKernel ChooseCopyKernel();
