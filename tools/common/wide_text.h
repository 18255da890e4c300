// Text between the tools' UTF-8 and the platform's UTF-16 (WCHAR, 2 bytes on both builds), over
// platform/text.h. Text that does not convert is a ToolError with the caller's words; by default
// those for text the tool made or the platform gave, which converts unless something is at fault.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

using WideString = std::basic_string<WCHAR>;

// `text` in UTF-16; ToolError(`failure`, by default "not UTF-8 text: TEXT") when it is not UTF-8.
WideString WideText(std::string_view text, const std::string& failure = {});
// `text` in UTF-8; ToolError(`failure`) when it holds a surrogate that is not paired.
std::string NarrowText(std::basic_string_view<WCHAR> text,
                       const std::string& failure = "the platform gave text that is not UTF-16");
