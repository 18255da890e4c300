/*
 * Converts between UTF-8 and UTF-16 and compares names without case. Both conversions decode one
 * code point, append it in the other form and advance by the units it took. One malformed sequence
 * fails the whole text; nothing is replaced or skipped.
 */
#include "platform/linux/text.h"

namespace platform_text {

namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }

// The first byte tells the length and each later one carries six bits: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        // The 20 bits left are split in two halves of ten: 0x1F600 leaves 0xF600, giving D83D and
        // DE00.
        c -= 0x10000;
        out += char16_t(0xD800 | (c >> 10));
        out += char16_t(0xDC00 | (c & 0x3FF));
    }
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        std::optional<Utf8Sequence> sequence = DecodeUtf8(text.substr(at));
        if (!sequence) return std::nullopt;
        AppendUtf16(out, sequence->code);
        at += sequence->length;
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (IsSurrogate(c)) {
            // A high half must be followed by a low one; a lone or reversed half fails.
            bool paired = c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
            if (!paired) return std::nullopt;
            // The increment consumes the second half, so the loop goes on after the pair.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        AppendUtf8(out, c);
    }
    return out;
}

char16_t FoldCase(char16_t c) {
    // 0xF7 is the division sign amid the Latin-1 letters, and 0xFF has its capital outside
    // Latin-1, so both stay.
    bool lower = (c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
    return lower ? char16_t(c - 0x20) : c;
}

bool SameText(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

}  // namespace platform_text

namespace platform_linux {

std::u16string_view FileNamePart(std::u16string_view path) {
    size_t slash = path.find_last_of(u'/');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace platform_linux
