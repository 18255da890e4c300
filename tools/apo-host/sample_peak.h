// The largest absolute sample of a buffer, as the summary's peak. NaN counts as no level.
#pragma once

#include <cstddef>

// The larger of `peak` and the buffer's largest absolute sample. Reads the samples' bits as
// integers, whose order is that of the absolute values, so that the compiler can do it a
// vector at a time.
float PeakOf(const float* samples, size_t count, float peak);
