#include "tools/common/wide_text.h"

#include <optional>

#include "platform/text.h"
#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"

// WCHAR is char16_t on Linux and the 2-byte wchar_t on Windows: the same code units either way.
WideString WideText(std::string_view text, const std::string& failure) {
    std::optional<std::u16string> wide = platform_text::Utf8ToUtf16(text);
    if (!wide) throw ToolError(failure.empty() ? "not UTF-8 text: " + PathText(std::string(text)) : failure);
    return WideString(reinterpret_cast<const WCHAR*>(wide->data()), wide->size());
}

std::string NarrowText(std::basic_string_view<WCHAR> text, const std::string& failure) {
    std::optional<std::string> narrow =
        platform_text::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
    if (!narrow) throw ToolError(failure);
    return *narrow;
}
