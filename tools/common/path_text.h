// File names as the tools print them.
#pragma once

#include <string>

// The name with what a terminal would act on escaped: control characters (C0, DEL and C1), the
// bidirectional formatting characters (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069) and bytes that are not UTF-8 as \xNN, and where kBackslashEscaped a backslash as \\.
// Printable text, UTF-8 included, stays.
std::string PathText(const std::string& path);

// Linux: a backslash is a name's own character, escaped so that \xNN stays unambiguous. Windows:
// it separates every name's folders and is shown as typed; a name there holds no control character.
extern const bool kBackslashEscaped;
