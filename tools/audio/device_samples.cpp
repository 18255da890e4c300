/*
 * Converts blocks of samples between a device's own format and 32-bit float, the enum value
 * choosing width and scale. ToFloat multiplies by the reciprocal of FullScale and FromFloat by
 * FullScale itself, so the two directions stay in step, while float samples are copied as they
 * are. Counts are in samples, not frames: a caller with interleaved audio multiplies by its
 * channels.
 */
#include "tools/audio/device_samples.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Full scale of each width, exact powers of two.
float FullScale(DeviceSamples samples) {
    switch (samples) {
    case DeviceSamples::Int32:
        return 2147483648.0f;
    case DeviceSamples::Int16:
        return 32768.0f;
    default:
        return 1.0f;
    }
}

template <typename T>
void IntegersToFloat(const void* from, float* to, size_t count, float scale) {
    const T* in = static_cast<const T*>(from);
    // A 16-bit integer converts exactly, -16384 giving -0.5; a 32-bit one is rounded to the 24
    // significant bits a float holds.
    for (size_t i = 0; i < count; ++i) to[i] = float(in[i]) * scale;
}

template <typename T>
void FloatToIntegers(const float* from, void* to, size_t count, float fullScale) {
    T* out = static_cast<T*>(to);
    // In double, because 2147483647 has no exact float: it would round up to 2147483648, one past
    // the largest int32_t.
    const double high = double(fullScale) - 1.0;
    for (size_t i = 0; i < count; ++i) {
        double value = std::nearbyint(double(from[i]) * double(fullScale));
        // Clipped before the cast, since converting a value outside T's range is undefined. At 16
        // bits 1.0 gives 32768, which becomes 32767, while -1.0 gives -32768 and fits.
        out[i] = T(value > high ? high : value < -double(fullScale) ? -double(fullScale) : value);
    }
}

}  // namespace

size_t BytesPerSample(DeviceSamples samples) { return samples == DeviceSamples::Int16 ? 2 : 4; }

StreamFormat DeviceStreamFormat(DeviceSamples samples, UINT32 channels, UINT32 rate) {
    switch (samples) {
    case DeviceSamples::Float32:
        return FloatFormat(channels, rate);
    case DeviceSamples::Int32:
        return StreamFormat{channels, rate, 32, false};
    default:
        return StreamFormat{channels, rate, 16, false};
    }
}

const char* DeviceSamplesText(DeviceSamples samples) {
    switch (samples) {
    case DeviceSamples::Float32:
        return "32-bit float";
    case DeviceSamples::Int32:
        return "32-bit integer";
    default:
        return "16-bit integer";
    }
}

void ToFloat(DeviceSamples samples, const void* from, float* to, size_t count) {
    const float scale = 1.0f / FullScale(samples);
    switch (samples) {
    case DeviceSamples::Float32:
        std::memcpy(to, from, count * sizeof(float));
        break;
    case DeviceSamples::Int32:
        IntegersToFloat<int32_t>(from, to, count, scale);
        break;
    case DeviceSamples::Int16:
        IntegersToFloat<int16_t>(from, to, count, scale);
        break;
    }
}

void FromFloat(DeviceSamples samples, const float* from, void* to, size_t count) {
    switch (samples) {
    case DeviceSamples::Float32:
        std::memcpy(to, from, count * sizeof(float));
        break;
    case DeviceSamples::Int16:
        FloatToIntegers<int16_t>(from, to, count, FullScale(samples));
        break;
    default:
        FloatToIntegers<int32_t>(from, to, count, FullScale(samples));
        break;
    }
}
