#include "tools/common/path_text.h"

#include <cstdio>

namespace {

std::string Escaped(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof(text), "\\x%02X", byte);
    return text;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0.
size_t SequenceLength(const std::string& text, size_t at) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead >= 0xF5 || at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

std::string PathText(const std::string& path) {
    std::string out;
    for (size_t i = 0; i < path.size();) {
        unsigned char byte = static_cast<unsigned char>(path[i]);
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += Escaped(byte);
            ++i;
        } else if (byte < 0x80) {
            out.push_back(char(byte));
            ++i;
        } else if (size_t length = SequenceLength(path, i);
                   length == 0 || (byte == 0xC2 && static_cast<unsigned char>(path[i + 1]) < 0xA0)) {
            // Not UTF-8, or a C1 control (U+0080 to U+009F): each byte escaped.
            for (size_t k = 0; k < (length ? length : 1); ++k) out += Escaped(static_cast<unsigned char>(path[i + k]));
            i += length ? length : 1;
        } else {
            out.append(path, i, length);
            i += length;
        }
    }
    return out;
}
