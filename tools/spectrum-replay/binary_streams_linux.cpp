#include "tools/spectrum-replay/binary_streams.h"

#include <cerrno>
#include <cstring>

#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"

void UseBinaryStandardStreams() {}

FILE* OpenBinaryFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw ToolError("cannot open " + PathText(path) + ": " + std::strerror(errno));
    return file;
}
