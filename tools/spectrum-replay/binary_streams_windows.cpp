#include "tools/spectrum-replay/binary_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

// fopen takes ANSI names, which cannot hold every name: the UTF-16 one through _wfopen.
FILE* OpenBinaryFile(const std::string& path) {
    WideString name = WideText(path, "cannot open " + PathText(path) + ": the name is not UTF-8");
    FILE* file = _wfopen(name.c_str(), L"rb");
    if (!file) throw ToolError("cannot open " + PathText(path) + ": " + std::strerror(errno));
    return file;
}
