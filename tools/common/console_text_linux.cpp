/*
 * Passes the bytes to the C stream unchanged and flushes, so the text is out before the tool goes
 * on.
 */
#include "tools/common/console_text.h"

void WriteText(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}
