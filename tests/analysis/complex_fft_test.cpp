/*
 * Checks ComplexFft against a direct double-precision sum over the input samples. A parameterized
 * suite feeds repeatable random data, stored as interleaved (re, im) floats, through the in-place
 * transform at several power-of-two sizes. One test compares the bins with the reference for both
 * signs, the other runs +1 and then -1 and expects the input back times n. Two fixed tests pin a
 * 2-point result exactly and the direction of rotation at 4 points.
 */
#include "analysis/analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

std::vector<float> RandomSignal(unsigned n, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> data(2 * n);
    for (float& value : data) value = sample(generator);
    return data;
}

// The sum is not divided by n for either sign, so ComplexFft is held to an unscaled result in both
// directions.
std::vector<std::complex<double>> ReferenceDft(const std::vector<float>& data, int sign) {
    const size_t n = data.size() / 2;
    std::vector<std::complex<double>> result(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j) {
            // Whole turns do not change the rotation, so j * k is reduced modulo n to keep the
            // angle small and precise: n = 8, j = 3, k = 5 gives 15 % 8 = 7, or 7/8 of a turn.
            const double angle = sign * 2.0 * M_PI * double((j * k) % n) / double(n);
            result[k] += std::complex<double>(data[2 * j], data[2 * j + 1]) * std::polar(1.0, angle);
        }
    return result;
}

class ComplexFftSizes : public testing::TestWithParam<unsigned> {};

TEST_P(ComplexFftSizes, MatchesTheDftForBothSigns) {
    const unsigned n = GetParam();
    for (int sign : {+1, -1}) {
        std::vector<float> data = RandomSignal(n, n + 7);
        // The reference has to be computed first, because ComplexFft overwrites data with its
        // result.
        const std::vector<std::complex<double>> expected = ReferenceDft(data, sign);
        ComplexFft(data.data(), n, sign);
        // A few single-precision roundings per stage, on the scale of a bin of random input.
        const double tolerance = 5e-7 * std::log2(double(n)) * std::sqrt(double(n));
        for (unsigned k = 0; k < n; ++k) {
            SCOPED_TRACE(testing::Message() << "n " << n << " sign " << sign << " bin " << k);
            EXPECT_NEAR(data[2 * k], expected[k].real(), tolerance);
            EXPECT_NEAR(data[2 * k + 1], expected[k].imag(), tolerance);
        }
    }
}

TEST_P(ComplexFftSizes, InverseRestoresTheInputScaledByN) {
    const unsigned n = GetParam();
    const std::vector<float> input = RandomSignal(n, n + 11);
    std::vector<float> data = input;
    ComplexFft(data.data(), n, +1);
    ComplexFft(data.data(), n, -1);
    // The restored values are n times the input, so the tolerance grows with n: at 2048 it is 5e-7
    // * 11 * 2048, about 0.011.
    const double tolerance = 5e-7 * std::log2(double(n)) * n;
    for (unsigned p = 0; p < 2 * n; ++p)
        EXPECT_NEAR(data[p], n * double(input[p]), tolerance) << "n " << n << " at " << p;
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, ComplexFftSizes, testing::Values(2u, 4u, 8u, 16u, 128u, 512u, 2048u));

TEST(ComplexFft, TwoPointTransformIsExact) {
    // x[0] = 3 - i and x[1] = 0.5 + 2i, so bin 0 is their sum 3.5 + i and bin 1 their difference
    // 2.5 - 3i. Floats hold all of these exactly, hence the plain equality.
    float data[] = {3.0f, -1.0f, 0.5f, 2.0f};
    ComplexFft(data, 2, +1);
    EXPECT_EQ(data[0], 3.5f);
    EXPECT_EQ(data[1], 1.0f);
    EXPECT_EQ(data[2], 2.5f);
    EXPECT_EQ(data[3], -3.0f);
}

TEST(ComplexFft, SignChoosesTheDirectionOfRotation) {
    // x[1] = 1 alone gives X[k] = e^(±2πik/n): bin 1 lies at +i for sign +1 and at -i for -1.
    for (int sign : {+1, -1}) {
        float data[8] = {0, 0, 1, 0, 0, 0, 0, 0};
        ComplexFft(data, 4, sign);
        EXPECT_NEAR(data[2], 0.0f, 1e-6f);
        EXPECT_NEAR(data[3], float(sign), 1e-6f) << "sign " << sign;
    }
}

}  // namespace
