// Text between a tool and the person at its terminal: the command line it reads, the file names it
// shows and the lines it writes, all UTF-8 inside. Linux takes argv and writes the UTF-8 as they
// are. Windows hands argv over in the ANSI code page, which cannot hold every name and turns some
// into the UTF-8 bytes of others, so there the UTF-16 command line is read instead; and it gives a
// console UTF-16 through the console's own call, because the C library hands a console one byte
// at a time, which Wine's console decodes byte by byte; anywhere else it writes the UTF-8 bytes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Every argument, the program's name first. ToolError when one is not text (on Windows, an
// unpaired surrogate).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The name with what a terminal would act on escaped: control characters (C0, DEL and C1), the
// bidirectional formatting characters (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069) and bytes that are not UTF-8 as \xNN, and where kBackslashEscaped a backslash as \\.
// Printable text, UTF-8 included, stays.
std::string PathText(const std::string& path);
// Linux: a backslash is a name's own character, escaped so that \xNN stays unambiguous. Windows:
// it separates every name's folders and is shown as typed; a name there holds no control character.
extern const bool kBackslashEscaped;

// Writes `text` and flushes the stream.
void WriteText(std::FILE* out, const std::string& text);
// `text`, then a line feed.
void WriteLine(std::FILE* out, const std::string& text);
