#include "analysis/complex_fft.h"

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

// Decimation-in-time butterflies; each stage advances its twiddle factor by a recurrence that
// starts from two sines, so no per-butterfly trigonometry.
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
            for (unsigned i = m; i < n2; i += istep) {
                const unsigned j = i + mmax;
                const float tempr = float(double(wr) * data[j] - double(wi) * data[j + 1]);
                const float tempi = float(double(wr) * data[j + 1] + double(wi) * data[j]);
                data[j] = float(double(data[i]) - tempr);
                data[j + 1] = float(double(data[i + 1]) - tempi);
                data[i] = float(double(data[i]) + tempr);
                data[i + 1] = float(double(data[i + 1]) + tempi);
            }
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
