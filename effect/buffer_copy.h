// The real-time copy of input to output: kernels of the module's own, one for each kind of
// processor that wants its own, and the choice among them, made once off the real-time thread.
#pragma once

#include <cstddef>

#include "analysis/processor_facts.h"

// Copies cb bytes from `from` to `to` as memmove does: the two may overlap anywhere.
using CopyKernel = void (*)(unsigned char* to, const unsigned char* from, size_t cb);

// Vector moves: 16 bytes (every target has SSE2), 32 bytes (AVX) and 64 bytes (AVX-512F).
void CopyBytesSse2(unsigned char* to, const unsigned char* from, size_t cb);
void CopyBytesAvx(unsigned char* to, const unsigned char* from, size_t cb);
void CopyBytesAvx512(unsigned char* to, const unsigned char* from, size_t cb);
// String moves (rep movsb) for forward copies from 128 times the width of the vector moves beside
// them; those vector moves for shorter copies, where the string moves' start-up cost outweighs
// them, and for backward copies, which string moves make slowly on every processor.
void CopyBytesStringsSse2(unsigned char* to, const unsigned char* from, size_t cb);
void CopyBytesStringsAvx(unsigned char* to, const unsigned char* from, size_t cb);
void CopyBytesStringsAvx512(unsigned char* to, const unsigned char* from, size_t cb);

// The widest vector moves the facts allow, beside string moves where either string bit is set:
//   avx512  avx  erms or fsrm  kernel
//   no      no   no            CopyBytesSse2
//   no      no   yes           CopyBytesStringsSse2
//   no      yes  no            CopyBytesAvx
//   no      yes  yes           CopyBytesStringsAvx
//   yes     yes  no            CopyBytesAvx512
//   yes     yes  yes           CopyBytesStringsAvx512
CopyKernel ChooseCopyKernel(const ProcessorFacts& facts);
