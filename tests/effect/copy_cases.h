// Copies checked against memmove over one block of memory, shared by the tests of the copy's
// kernels and of APOProcess's copy.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/types.h"

// A copy of frames of 4-byte samples.
struct CopyCase {
    UINT32 channels;
    UINT32 frames;
    size_t Bytes() const { return size_t(frames) * channels * sizeof(float); }
};

// Sizes through every kernel's steps (128, 64 and 16 bytes) with every tail that 4-byte samples
// leave (4, 8 and 12 bytes).
std::vector<CopyCase> CopyCases();

// Where the output starts, in bytes from the input: at it, starting inside it, starting behind it
// and overlapping, and just past or just before it, at any byte offset of the widest move.
std::vector<std::ptrdiff_t> CopyShifts(const CopyCase& c);

// A block of patterned bytes holding the input off the 32-byte grid, with room for the output on
// either side of it.
class CopyBlock {
public:
    CopyBlock(size_t cb, std::ptrdiff_t shift);
    unsigned char* In() { return memory.data() + inAt; }
    unsigned char* Out() { return memory.data() + inAt + shift; }
    // The whole block is as memmove leaves it: nothing outside the output changed.
    testing::AssertionResult MatchesMemmove() const;

private:
    size_t inAt;
    std::ptrdiff_t shift;
    std::vector<unsigned char> memory;
    std::vector<unsigned char> expected;
};
