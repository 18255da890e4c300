// Text between the UTF-8 of paths, files and terminals and the UTF-16 of the platform's surface,
// and names compared without case as the platform compares them: written once, for the platform
// library and the tools alike. The Linux library implements it; on Windows the same header is to
// be implemented with the platform's MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS),
// WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS) and CompareStringOrdinal. DecodeUtf8 is one
// source on both builds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform_text {

// A well-formed UTF-8 sequence: its length in bytes and the code point it spells.
struct Utf8Sequence {
    size_t length;
    char32_t code;
    bool operator==(const Utf8Sequence&) const = default;
};
// The sequence at the start of `text`; nothing when `text` is empty or starts with what is not
// UTF-8: a stray or cut-short sequence, an overlong form, the code point of a surrogate, or one
// past U+10FFFF.
std::optional<Utf8Sequence> DecodeUtf8(std::string_view text);

// Nothing for text that is not UTF-8, sequence by sequence as DecodeUtf8 reads it.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);
// Nothing for text with an unpaired surrogate, which UTF-8 cannot carry.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

// The code unit as names compare: the lower-case letters of ASCII and Latin-1 upper-cased.
char16_t FoldCase(char16_t c);
// Registry key and value names, module and resource names compare without case.
bool SameText(std::u16string_view a, std::u16string_view b);

}  // namespace platform_text
