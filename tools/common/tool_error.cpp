#include "tools/common/tool_error.h"

#include <cstdio>

#include "tools/common/path_text.h"

ToolError CannotRead(const std::string& name, const std::string& why) {
    return ToolError("cannot read " + PathText(name) + ": " + why);
}

ToolError CannotWrite(const std::string& name, const std::string& why) {
    return ToolError("cannot write " + PathText(name) + ": " + why);
}

int ToolMain(const char* tool, const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& error) {  // a ToolError, or the library's own (out of memory, say)
        std::fprintf(stderr, "%s: %s\n", tool, error.what());
        const auto* failure = dynamic_cast<const ToolError*>(&error);
        return failure ? failure->Status() : kExitFailure;
    }
}
