#include "tests/effect/copy_cases.h"

#include <algorithm>
#include <cstring>

std::vector<CopyCase> CopyCases() {
    return {{2, 0},   {2, 1},   {2, 15},   {2, 16},  {2, 17},   {2, 480},  {1, 1},    {1, 3},    {1, 7},
            {1, 13},  {3, 5},   {3, 480},  {1, 31},  {1, 32},   {1, 63},   {1, 64},   {1, 81},   {1, 511},
            {2, 256}, {1, 513}, {1, 1023}, {2, 512}, {1, 1025}, {1, 2047}, {2, 1024}, {1, 2049}, {2, 4096}};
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

std::vector<size_t> CopyAlignments() { return {0, 4, 32, 3, 61}; }

// The output lies within cb + 64 bytes of the input either way: the input cb + 64 bytes in, up to
// 63 more to reach its alignment, and as much room after the output.
CopyBlock::CopyBlock(size_t cb, std::ptrdiff_t shift, size_t inputAlignment) : shift(shift), memory(3 * cb + 256) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory.data()) + cb + 64;
    inAt = cb + 64 + ((inputAlignment - start) & 63);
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
