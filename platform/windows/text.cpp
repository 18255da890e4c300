// platform/text.h on the platform's own conversions and comparison.
#include "platform/text.h"

#include <windows.h>

namespace platform_text {

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    // The conversion call fails on a length of zero, which would make valid empty text look
    // malformed.
    if (text.empty()) return std::u16string();
    // The first call only measures, and the flag makes it fail on malformed input instead of
    // substituting characters. The two bytes of "é" give a length of 1.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::u16string out(size_t(length), u'\0');
    // The explicit source length means no NUL is written, so the buffer is filled exactly. The
    // cast works because wchar_t is 16 bits on Windows.
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()),
                        reinterpret_cast<wchar_t*>(out.data()), length);
    return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
    if (text.empty()) return std::string();
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
    // WC_ERR_INVALID_CHARS turns an unpaired surrogate into a failure rather than a replacement
    // character.
    int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, int(text.size()), nullptr, 0, nullptr,
                                     nullptr);
    if (length <= 0) return std::nullopt;
    std::string out(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, int(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

char16_t FoldCase(char16_t c) {
    wchar_t folded = wchar_t(c);
    CharUpperBuffW(&folded, 1);
    return char16_t(folded);
}

// Lengths are passed, so the views need no terminator. A failed comparison returns 0, not
// CSTR_EQUAL, and so reads as different.
bool SameText(std::u16string_view a, std::u16string_view b) {
    return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), int(a.size()),
                                reinterpret_cast<const wchar_t*>(b.data()), int(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace platform_text
