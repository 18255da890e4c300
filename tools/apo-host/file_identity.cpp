#include "tools/apo-host/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

#include "tools/apo-host/host_error.h"
#include "tools/common/path_text.h"

namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string newPath;  // for a name that does not exist yet

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity Identify(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return {info.st_dev, info.st_ino, ""};
    std::filesystem::path name(path);
    std::error_code error;
    std::filesystem::path folder = std::filesystem::weakly_canonical(
        name.parent_path().empty() ? std::filesystem::path(".") : name.parent_path(), error);
    return {0, 0, (folder / name.filename()).string()};
}

}  // namespace

void CheckDistinctFiles(const std::string& input, const std::vector<std::string>& outputs) {
    struct Named {
        const std::string& name;
        FileIdentity identity;
    };
    std::vector<Named> seen;
    if (!input.empty()) seen.push_back({input, Identify(input)});
    for (const std::string& output : outputs) {
        if (output.empty()) continue;
        FileIdentity identity = Identify(output);
        for (const Named& other : seen)
            if (other.identity == identity)
                throw HostError(PathText(output) + " and " + PathText(other.name) + " are the same file: " +
                                (&other.name == &input ? "the output would overwrite the input"
                                                       : "one output would overwrite the other"));
        seen.push_back({output, identity});
    }
}
