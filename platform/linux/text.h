// Text helpers of the layer itself; the conversions and name comparison are in platform/text.h.
#pragma once

#include <string_view>

#include "platform/text.h"

namespace platform_linux {

// The part after the last slash.
std::u16string_view FileNamePart(std::u16string_view path);

}  // namespace platform_linux
