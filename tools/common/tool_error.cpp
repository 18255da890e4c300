#include "tools/common/tool_error.h"

#include <cstdio>
#include <vector>

#include "tools/common/console_text.h"

ToolError CannotRead(const std::string& name, const std::string& why) {
    return ToolError("cannot read " + PathText(name) + ": " + why);
}

ToolError CannotWrite(const std::string& name, const std::string& why) {
    return ToolError("cannot write " + PathText(name) + ": " + why);
}

int ToolMain(const char* tool, int argc, char** argv, const std::function<int(int argc, char** argv)>& body) {
    try {
        std::vector<std::string> arguments = Utf8Arguments(argc, argv);
        // The parse names the tool by its first argument: the tool's own name, whatever its file.
        if (arguments.empty()) arguments.emplace_back();
        arguments[0] = tool;
        std::vector<char*> values;
        for (std::string& argument : arguments) values.push_back(argument.data());
        values.push_back(nullptr);
        return body(int(arguments.size()), values.data());
    } catch (const std::exception& error) {  // a ToolError, or the library's own (out of memory, say)
        WriteLine(stderr, std::string(tool) + ": " + error.what());
        const auto* failure = dynamic_cast<const ToolError*>(&error);
        return failure ? failure->Status() : kExitFailure;
    }
}
