/*
 * Supplies the sizes and offsets for copy tests and builds the memory they run on. A CopyBlock
 * holds two equal byte patterns and applies memmove to one of them at once; the test copies within
 * the other, and MatchesMemmove then compares the two in full.
 */
#include "tests/effect/copy_cases.h"

#include <algorithm>
#include <cstring>

std::vector<CopyCase> CopyCases() {
    return {{2, 0}, {2, 1}, {2, 15}, {2, 16}, {2, 17},  {2, 480}, {1, 1},
            {1, 3}, {1, 7}, {1, 13}, {3, 5},  {3, 480}, {1, 31},  {1, 32}};
}

std::vector<std::ptrdiff_t> CopyShifts(const CopyCase& c) {
    const std::ptrdiff_t frame = std::ptrdiff_t(c.channels * sizeof(float));
    const std::ptrdiff_t cb = std::ptrdiff_t(c.Bytes());
    std::vector<std::ptrdiff_t> shifts = {0, 3 * frame, -3 * frame, cb, -cb};
    for (std::ptrdiff_t bytes = 1; bytes <= 33; ++bytes) {
        shifts.push_back(bytes);
        shifts.push_back(-bytes);
    }
    return shifts;
}

// The input starts at cb + 67, odd because cb is a multiple of 4. For cb = 4 that is byte 71 of
// 146, so a shift of -33 puts the output at 38, still inside. `inAt` must stay declared before
// `memory`, whose size is computed from it.
CopyBlock::CopyBlock(size_t cb, std::ptrdiff_t shift) : inAt(cb + 64 + 3), shift(shift), memory(2 * inAt + cb) {
    // The multiplication scatters neighbouring values (byte 0 is 0x00, byte 1 is 0x9E), so a copy
    // from a slightly wrong place is likely to show.
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    expected = memory;
    std::memmove(expected.data() + inAt + shift, expected.data() + inAt, cb);
}

testing::AssertionResult CopyBlock::MatchesMemmove() const {
    const auto got = std::mismatch(memory.begin(), memory.end(), expected.begin()).first;
    if (got == memory.end()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "first wrong byte at " << (got - memory.begin()) - std::ptrdiff_t(inAt)
                                       << " from the input";
}
