// The endpoint property that carries the live spectrum record.
#pragma once

#include "platform/com.h"

inline constexpr PROPERTYKEY PKEY_SpectrumData = {
    {0x5ADDC609, 0x3DA6, 0x4D41, {0xAA, 0xA0, 0x90, 0x3D, 0x73, 0xC5, 0x28, 0x2B}}, 0};
