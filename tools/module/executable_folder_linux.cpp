#include "tools/module/executable_folder.h"

#include <filesystem>

std::string BesideExecutable(const std::string& name) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / name).string();
}
