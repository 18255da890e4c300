// Text for a person on one of the tools' streams. Linux writes the UTF-8 as it is. Windows gives a
// console UTF-16 through the console's own call, because the C library hands a console one byte
// at a time, which Wine's console decodes byte by byte; anywhere else it writes the UTF-8 bytes.
#pragma once

#include <cstdio>
#include <string>

// Writes `text` and flushes the stream.
void WriteText(std::FILE* out, const std::string& text);
// `text`, then a line feed.
void WriteLine(std::FILE* out, const std::string& text);
