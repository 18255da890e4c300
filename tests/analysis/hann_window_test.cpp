/*
 * Pins the window that BuildHannWindow writes, first by exact bit patterns at chosen entries, then
 * by shape: no negative entry and a peak below 1 shared by the two middle entries alone.
 * ApplyWindow is tested with a made-up ramp, so its result does not depend on the window builder.
 */
#include "analysis/analyser.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

TEST(BuildHannWindow, GivesTheProcedureValuesBitForBit) {
    // Computed apart from this code, in double with a float rounding at each store. The pairs
    // (100, 1947) and (511, 1536) show that single precision breaks the mirror symmetry.
    struct Entry {
        int n;
        uint32_t bits;
    };
    const Entry entries[] = {
        {0, 0x00000000},    {1, 0x361e0000},    {2, 0x371e0000},    {100, 0x3cbf71a0},
        {511, 0x3eff6923},  {1023, 0x3f7ffff6}, {1024, 0x3f7ffff6}, {1536, 0x3eff6920},
        {1947, 0x3cbf71b0}, {2046, 0x361e0000}, {2047, 0x00000000},
    };
    float window[kSequenceLength];
    BuildHannWindow(window);
    // Comparing bits also tells +0 from -0, which a float comparison would take as equal.
    for (const Entry& e : entries) EXPECT_EQ(std::bit_cast<uint32_t>(window[e.n]), e.bits) << "entry " << e.n;
}

TEST(BuildHannWindow, PeaksInTheMiddleBelowOne) {
    float window[kSequenceLength];
    BuildHannWindow(window);
    const float peak = window[1023];
    EXPECT_EQ(window[1024], peak);
    EXPECT_LT(peak, 1.0f);
    for (int n = 0; n < kSequenceLength; ++n) {
        EXPECT_GE(window[n], 0.0f) << n;
        if (n != 1023 && n != 1024) {
            EXPECT_LT(window[n], peak) << n;
        }
    }
}

TEST(ApplyWindow, ScalesRealPartsOnly) {
    float window[kSequenceLength];
    float data[2 * kSequenceLength];
    for (int k = 0; k < kSequenceLength; ++k) {
        // Quarters of these small integers, and three times them, are exact in float, so the
        // products can be compared for equality.
        window[k] = float(k) / 4.0f;
        data[2 * k] = 3.0f;
        data[2 * k + 1] = -7.0f;
    }
    ApplyWindow(data, window);
    for (int k = 0; k < kSequenceLength; ++k) {
        EXPECT_EQ(data[2 * k], 3.0f * float(k) / 4.0f) << k;
        EXPECT_EQ(data[2 * k + 1], -7.0f) << k;
    }
}

}  // namespace
