/*
 * Runs SmoothSpectrum on a single bin to pin its rule: the new value is the larger of the old one
 * times 0.7 and the current one times 1.35, and a NaN input leaves just the decay.
 */
#include "analysis/analyser.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SmoothSpectrum, KeepsTheLargerOfDecayedAndBoosted) {
    struct Case {
        const char* name;
        float old_value, current, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With 100 and 60 the choice is between 70 and 81, with 100 and 10 between 70 and 13.5.
    // Products are formed in double from the float factors and rounded once, so equality is exact.
    const Case cases[] = {
        {"from zero the boosted value wins", 0.0f, 50.0f, float(50.0 * double(1.35f))},
        {"a louder bin wins over the decay", 100.0f, 60.0f, float(60.0 * double(1.35f))},
        {"a quieter bin leaves the decay", 100.0f, 10.0f, float(100.0 * double(0.7f))},
        {"silence decays by 30 %", 135.0f, 0.0f, float(135.0 * double(0.7f))},
        {"a NaN bin only decays", 80.0f, nan, float(80.0 * double(0.7f))},
        {"the top of the range gives 135", 0.0f, 100.0f, 135.0f},
    };
    for (const Case& c : cases) {
        float smoothed[kBinCount] = {};
        float current[kBinCount] = {};
        smoothed[3] = c.old_value;
        current[3] = c.current;
        SmoothSpectrum(smoothed, current);
        EXPECT_EQ(smoothed[3], c.expected) << c.name;
        EXPECT_EQ(smoothed[2], 0.0f) << c.name;
    }
}

}  // namespace
