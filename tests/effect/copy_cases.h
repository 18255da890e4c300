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

// Sizes through every kernel's steps (256, 128, 64 and 16 bytes) with every tail that 4-byte
// samples leave (4, 8 and 12 bytes), and on either side of where string moves start (2048, 4096
// and 8192 bytes) up to 4096 stereo frames.
std::vector<CopyCase> CopyCases();

// Where the output starts, in bytes from the input: at it, starting inside it, starting behind it
// and overlapping, and just past or just before it, at any byte offset of the widest move.
std::vector<std::ptrdiff_t> CopyShifts(const CopyCase& c);

// Where the input starts, in bytes past a 64-byte boundary: on the grid of the widest move, a
// sample off it, and bytes off it.
std::vector<size_t> CopyAlignments();

// A block of patterned bytes holding the input at inputAlignment bytes past a 64-byte boundary,
// with room for the output on either side of it.
class CopyBlock {
public:
    CopyBlock(size_t cb, std::ptrdiff_t shift, size_t inputAlignment = 3);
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
