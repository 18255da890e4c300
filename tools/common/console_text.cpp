#include "tools/common/console_text.h"

#include <cstdio>

#include "platform/text.h"

namespace {

std::string Escaped(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof(text), "\\x%02X", byte);
    return text;
}

// C0, DEL and C1, which a terminal acts on, and the bidirectional formatting characters, which
// reorder what follows them on the line (U+202E shows "gpj.exe" as "exe.jpg").
bool ActsOnTheTerminal(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string PathText(const std::string& path) {
    std::string out;
    for (size_t i = 0; i < path.size();) {
        unsigned char byte = static_cast<unsigned char>(path[i]);
        std::optional<platform_text::Utf8Sequence> sequence =
            platform_text::DecodeUtf8(std::string_view(path).substr(i));
        if (byte == '\\' && kBackslashEscaped) {
            out += "\\\\";
            ++i;
        } else if (!sequence) {
            out += Escaped(byte);  // not UTF-8: the byte alone, and the next read afresh
            ++i;
        } else if (ActsOnTheTerminal(sequence->code)) {
            // Each byte of it escaped.
            for (size_t k = 0; k < sequence->length; ++k) out += Escaped(static_cast<unsigned char>(path[i + k]));
            i += sequence->length;
        } else {
            out.append(path, i, sequence->length);
            i += sequence->length;
        }
    }
    return out;
}

void WriteLine(std::FILE* out, const std::string& text) { WriteText(out, text + "\n"); }
