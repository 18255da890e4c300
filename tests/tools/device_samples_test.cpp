/*
 * Checks the conversion between a device's sample format and float through ToFloat and FromFloat,
 * which take the format, a source, a destination sized beforehand and a count of samples. Integers
 * are divided by 2^15 or 2^31 on the way in; on the way out they are multiplied, rounded and
 * clipped, while floats pass bit for bit.
 */
#include "tools/audio/device_samples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(DeviceSamples, IntegersScaleByTheirFullScaleBothWays) {
    const std::vector<int16_t> shorts = {0, 1, -1, 16384, 32767, -32768};
    std::vector<float> floats(shorts.size());
    ToFloat(DeviceSamples::Int16, shorts.data(), floats.data(), shorts.size());
    EXPECT_EQ(floats, (std::vector<float>{0.0f, 1.0f / 32768, -1.0f / 32768, 0.5f, 32767.0f / 32768, -1.0f}));
    std::vector<int16_t> back(shorts.size());
    FromFloat(DeviceSamples::Int16, floats.data(), back.data(), floats.size());
    EXPECT_EQ(back, shorts);

    // 65536 / 2^31 is 1 / 32768, exact in a float, so the results can be compared with ==.
    const std::vector<int32_t> ints = {0, 65536, -2147483647 - 1, 1 << 30};
    std::vector<float> wide(ints.size());
    ToFloat(DeviceSamples::Int32, ints.data(), wide.data(), ints.size());
    EXPECT_EQ(wide, (std::vector<float>{0.0f, 1.0f / 32768, -1.0f, 0.5f}));
}

// Full scale is one step above the largest integer: 1.0 and beyond clip to it, as libsndfile clips.
TEST(DeviceSamples, FloatsBeyondFullScaleClipAndTheRestRound) {
    // 0.49 of a step rounds to 0, 0.51 to 1.
    const std::vector<float> floats = {1.0f, 2.0f, -1.5f, 0.49f / 32768, 0.51f / 32768, -0.51f / 32768};
    std::vector<int16_t> shorts(floats.size());
    FromFloat(DeviceSamples::Int16, floats.data(), shorts.data(), floats.size());
    EXPECT_EQ(shorts, (std::vector<int16_t>{32767, 32767, -32768, 0, 1, -1}));
    std::vector<int32_t> ints(floats.size());
    FromFloat(DeviceSamples::Int32, floats.data(), ints.data(), 3);
    EXPECT_EQ(ints[0], 2147483647);
    EXPECT_EQ(ints[1], 2147483647);
    EXPECT_EQ(ints[2], -2147483647 - 1);
}

TEST(DeviceSamples, FloatPassesUnchanged) {
    // A denormal and a negative zero, which == would not tell from 0.0f; hence memcmp.
    const std::vector<float> floats = {1e-42f, -0.0f, 3.5f};
    std::vector<float> out(3), back(3);
    ToFloat(DeviceSamples::Float32, floats.data(), out.data(), 3);
    FromFloat(DeviceSamples::Float32, out.data(), back.data(), 3);
    EXPECT_EQ(std::memcmp(back.data(), floats.data(), sizeof(float) * 3), 0);
}

}  // namespace
