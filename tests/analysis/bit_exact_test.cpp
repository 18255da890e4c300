// Bit patterns of the transform and the dB spectrum. The expected values come from a separate
// implementation of the same procedure (double arithmetic, a float rounding at every store), so
// any change of operation order or rounding shows here.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "analysis/analyser.h"
#include "tests/analysis/signals.h"

namespace {

uint64_t Fnv1a(const float* values, int count) {
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < count; ++i) {
        hash ^= std::bit_cast<uint32_t>(values[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Integer-valued noise in [-32768, 32767], the same on every build.
Sequence LcgNoise() {
    Sequence samples;
    uint32_t x = 1;
    for (float& value : samples) {
        x = (1103515245u * x + 12345u) & 0x7FFFFFFFu;
        value = float(int((x >> 8) % 65536) - 32768);
    }
    return samples;
}

TEST(BitExact, NoiseThroughTheWholeSequence) {
    auto state = InitializedState();
    float smoothed[kBinCount] = {};
    AnalyseSequence(*state, LcgNoise(), smoothed);

    EXPECT_EQ(Fnv1a(state->fFftData, 2 * kSequenceLength), 0x04e9ca06d65802eaull);
    EXPECT_EQ(Fnv1a(state->fSpectrumDb, kBinCount), 0x3d447e37212c858cull);
    const struct {
        int bin;
        uint32_t bits;
    } bins[] = {{0, 0x422aea92},  {1, 0x42337b48},   {2, 0x42148125},
                {99, 0x42041cee}, {512, 0x424b4535}, {1023, 0x42333b12}};
    for (const auto& b : bins) EXPECT_EQ(std::bit_cast<uint32_t>(state->fSpectrumDb[b.bin]), b.bits) << "bin " << b.bin;
}

TEST(BitExact, EightPointTransformInBothDirections) {
    const float input[16] = {0.5f, -1.25f, 3.0f,  0.75f,  -2.0f, 1.5f,  0.25f, -0.5f,
                             1.0f, 2.0f,   -3.5f, 0.125f, 0.0f,  -1.0f, 2.5f,  4.0f};
    const struct {
        int sign;
        uint32_t bits[16];
    } cases[] = {
        {+1,
         {0x3fe00000, 0x40b40000, 0x40bdabce, 0x3fb08734, 0x40c40000, 0xc03ffffe, 0xbfb93c0c, 0xbfef322e, 0xc0300000,
          0xc0480000, 0xc13ed5e7, 0xc13e10e6, 0x3f600000, 0x405ffffe, 0x40ae4f03, 0xbf219ba7}},
        {-1,
         {0x3fe00000, 0x40b40000, 0x40ae4f04, 0xbf219bad, 0x3f600008, 0x405fffff, 0xc13ed5e7, 0xc13e10e4, 0xc0300000,
          0xc0480000, 0xbfb93c0e, 0xbfef3226, 0x40c3ffff, 0xc03fffff, 0x40bdabce, 0x3fb08724}},
    };
    for (const auto& c : cases) {
        float data[16];
        std::copy(std::begin(input), std::end(input), data);
        ComplexFft(data, 8, c.sign);
        for (int p = 0; p < 16; ++p)
            EXPECT_EQ(std::bit_cast<uint32_t>(data[p]), c.bits[p]) << "sign " << c.sign << " at " << p;
    }
}

}  // namespace
