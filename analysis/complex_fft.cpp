#include "analysis/complex_fft.h"

#include <emmintrin.h>

#include <cmath>
#include <utility>

namespace {

constexpr float kTwoPi = 6.2831854820251465f;  // 8·atan(1) in single precision

// Exchanges each pair of bit-reversed complex positions once.
void BitReverse(float* data, unsigned n2) {
    unsigned j = 0;
    for (unsigned i = 0; i < n2; i += 2) {
        if (j < i) {
            std::swap(data[j], data[i]);
            std::swap(data[j + 1], data[i + 1]);
        }
        unsigned m = n2 / 2;
        while (m >= 2 && j >= m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
}

// One butterfly on the complex values at di and dj, both lanes of a complex value at once:
//   tempr = float(double(wr) * d(j) - double(wi) * d(j+1))
//   tempi = float(double(wr) * d(j+1) + double(wi) * d(j))
//   d(j) = d(i) - temp, d(i) = d(i) + temp
// The real lane adds (-wi)·d(j+1), which is bit for bit the same as subtracting wi·d(j+1): the
// product is exact in double, and x - y is x + (-y). The float sums equal double sums rounded.
inline void Butterfly(float* di, float* dj, __m128d wrwr, __m128d minusWiWi) {
    const __m128d xj = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dj))));
    const __m128d xjSwapped = _mm_shuffle_pd(xj, xj, 1);
    const __m128 temp = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(xj, wrwr), _mm_mul_pd(xjSwapped, minusWiWi)));
    const __m128 xi = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(di)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dj), _mm_castps_si128(_mm_sub_ps(xi, temp)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(di), _mm_castps_si128(_mm_add_ps(xi, temp)));
}

// Decimation-in-time stages; each advances its twiddle factor by a recurrence that starts from
// two sines, so there is no per-butterfly trigonometry.
void Butterflies(float* data, unsigned n2, int sign) {
    for (unsigned mmax = 2; n2 > mmax; mmax *= 2) {
        const unsigned istep = 2 * mmax;
        const float theta = float(double(kTwoPi) / mmax * sign);
        float wtemp = float(std::sin(double(theta) * 0.5));
        const float wpr = float(-2.0 * double(wtemp) * double(wtemp));
        const float wpi = float(std::sin(double(theta)));
        float wr = 1.0f;
        float wi = 0.0f;
        for (unsigned m = 0; m < mmax; m += 2) {
            const __m128d wrwr = _mm_set1_pd(wr);
            const __m128d minusWiWi = _mm_set_pd(wi, -double(wi));
            for (unsigned i = m; i < n2; i += istep) Butterfly(data + i, data + i + mmax, wrwr, minusWiWi);
            wtemp = wr;
            wr = float(double(wr) * wpr - double(wi) * wpi + double(wr));
            wi = float(double(wi) * wpr + double(wtemp) * wpi + double(wi));
        }
    }
}

}  // namespace

void ComplexFft(float* data, unsigned n, int sign) {
    BitReverse(data, 2 * n);
    Butterflies(data, 2 * n, sign);
}
