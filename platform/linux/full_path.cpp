/*
 * Resolves a path through realpath, which also fails for a file that does not exist.
 */
#include "platform/linux/full_path.h"

#include <climits>
#include <cstdlib>

namespace platform_linux {

std::string FullPathOf(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace platform_linux
