// In-place radix-2 transform of n complex values held as 2n interleaved floats.
#pragma once

// n is a power of two, at least 2; sign +1 gives X[k] = sum of x[j]·e^(+2πi·jk/n), -1 the
// negative exponent. No scaling.
void ComplexFft(float* data, unsigned n, int sign);
