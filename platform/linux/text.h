// UTF-16 names of the platform's surface against the UTF-8 paths of Linux.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform_linux {

std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

// Names compare as the loader compares them: ASCII letters without case.
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// The part after the last slash.
std::u16string_view FileNamePart(std::u16string_view path);

}  // namespace platform_linux
