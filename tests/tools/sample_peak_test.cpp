/*
 * Checks that PeakOf carries a peak on from earlier samples: 0.1 after 0.5 leaves 0.5, and no
 * samples return the peak passed in.
 */
#include "tools/apo-host/sample_peak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(SamplePeak, TheLargestMagnitudeWhateverItsSignAndNaNCountsAsNone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> samples;
        float before;
        float peak;
    };
    const Case cases[] = {
        {{0.25f, -0.75f, 0.5f}, 0.0f, 0.75f}, {{-0.0f, 1e-42f}, 0.0f, 1e-42f}, {{0.1f}, 0.5f, 0.5f},
        {{nan, -nan, 0.2f}, 0.0f, 0.2f},      {{-inf, 3.0f}, 0.0f, inf},       {{}, 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples.size());
        // Compared exactly, since a tolerance would let 0 pass for the denormal 1e-42.
        EXPECT_EQ(PeakOf(c.samples.data(), c.samples.size(), c.before), c.peak);
    }
}

}  // namespace
