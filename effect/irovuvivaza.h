// The effect's own COM interface and class. IROVUVIVAZA has only IUnknown's methods; its pointer
// is the object's identity.
#pragma once

#include "platform/com.h"

struct IROVUVIVAZA : public IUnknown {};

inline constexpr IID IID_IROVUVIVAZA = {0xBF4F5661, 0x8E6A, 0x4629, {0x8D, 0xCD, 0x68, 0xD0, 0xAB, 0x9A, 0x0B, 0x87}};
inline constexpr CLSID CLSID_CROVUVIVAZA = {0x8984125E, 0x45EA, 0x406B, {0xAA, 0xDF, 0x46, 0x5D, 0x26, 0x05, 0x1E, 0x67}};
