/*
 * The line feed is appended first, so text and ending go out in one write with one flush.
 */
#include "tools/common/console_text.h"

void WriteLine(std::FILE* out, const std::string& text) { WriteText(out, text + "\n"); }
