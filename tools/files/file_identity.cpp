#include "tools/files/file_identity.h"

#include <algorithm>

#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"

void CheckDistinctFiles(const std::string& input, const std::vector<std::string>& outputs) {
    struct Named {
        const std::string& name;
        std::string key;
    };
    std::vector<Named> seen;
    if (!input.empty()) seen.push_back({input, FileKey(input)});
    for (const std::string& output : outputs) {
        if (output.empty()) continue;
        std::string key = FileKey(output);
        for (const Named& other : seen)
            if (other.key == key)
                throw ToolError(PathText(output) + " and " + PathText(other.name) + " are the same file: " +
                                (&other.name == &input ? "the output would overwrite the input"
                                                       : "one output would overwrite the other"));
        seen.push_back({output, key});
    }
}

bool HasExtension(const std::string& path, const std::string& extension) {
    if (path.size() <= extension.size() || path[path.size() - extension.size() - 1] != '.') return false;
    return std::equal(extension.begin(), extension.end(), path.end() - extension.size(),
                      [](char wanted, char c) { return wanted == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
}
