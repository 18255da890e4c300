/*
 * Formats an HRESULT as 0x and eight uppercase, zero-padded hex digits.
 */
#include "tools/spectrum-view/hresult_text.h"

#include <cstdio>

std::string HresultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", unsigned(hr));
    return text;
}
