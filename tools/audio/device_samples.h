// The sample formats a live device may insist on, and their conversion to and from the 32-bit
// float the effect takes: integers scaled by an exact power of two, as the file readers scale them.
// Allocates nothing.
#pragma once

#include <cstddef>

#include "tools/audio/stream_format.h"

enum class DeviceSamples { Float32, Int32, Int16 };

size_t BytesPerSample(DeviceSamples samples);
// As the host offers it to the effect: the device's own samples at its rate and channels.
StreamFormat DeviceStreamFormat(DeviceSamples samples, UINT32 channels, UINT32 rate);
// "32-bit float", "16-bit integer", ...
const char* DeviceSamplesText(DeviceSamples samples);

void ToFloat(DeviceSamples samples, const void* from, float* to, size_t count);
// Clipped to full scale and rounded to the nearest integer.
void FromFloat(DeviceSamples samples, const float* from, void* to, size_t count);
