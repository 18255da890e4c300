// The one UTF-8 decoder of both builds: the Linux layer's conversions and the tools' text read
// sequences through it, so that all of them refuse the same bytes.
#include "platform/text.h"

namespace platform_text {

std::optional<Utf8Sequence> DecodeUtf8(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned char lead = static_cast<unsigned char>(text[0]);
    // Each length has a smallest code point: below it the form is overlong.
    size_t length = 1;
    char32_t smallest = 0;
    char32_t code = lead;
    if (lead >= 0xC0 && lead < 0xE0) {
        length = 2, smallest = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, smallest = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4, smallest = 0x10000, code = lead & 0x07;
    } else if (lead >= 0x80) {
        return std::nullopt;  // a continuation byte, or a lead no code point has
    }
    if (text.size() < length) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return std::nullopt;
    return Utf8Sequence{length, code};
}

}  // namespace platform_text
