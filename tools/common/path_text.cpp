#include "tools/common/path_text.h"

#include <cstdio>

#include "platform/text.h"

namespace {

std::string Escaped(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof(text), "\\x%02X", byte);
    return text;
}

}  // namespace

std::string PathText(const std::string& path) {
    std::string out;
    for (size_t i = 0; i < path.size();) {
        unsigned char byte = static_cast<unsigned char>(path[i]);
        std::optional<platform_text::Utf8Sequence> sequence =
            platform_text::DecodeUtf8(std::string_view(path).substr(i));
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (!sequence) {
            out += Escaped(byte);  // not UTF-8: the byte alone, and the next read afresh
            ++i;
        } else if (sequence->code < 0x20 || (sequence->code >= 0x7F && sequence->code < 0xA0)) {
            // A control character, C1 included (U+0080 to U+009F): each byte escaped.
            for (size_t k = 0; k < sequence->length; ++k) out += Escaped(static_cast<unsigned char>(path[i + k]));
            i += sequence->length;
        } else {
            out.append(path, i, sequence->length);
            i += sequence->length;
        }
    }
    return out;
}
