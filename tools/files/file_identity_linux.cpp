#include <sys/stat.h>

#include <filesystem>

#include "tools/files/file_identity.h"

std::string FileKey(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    std::filesystem::path name(path);
    std::error_code error;
    std::filesystem::path folder = std::filesystem::weakly_canonical(
        name.parent_path().empty() ? std::filesystem::path(".") : name.parent_path(), error);
    return "new " + (folder / name.filename()).string();
}
