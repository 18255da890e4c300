#include "tools/common/console_text.h"

// Names are bytes here: a name that is not UTF-8 is still one the system can open.
std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

const bool kBackslashEscaped = true;

void WriteText(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}
