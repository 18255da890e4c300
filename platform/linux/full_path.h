// Canonical paths of files, for the loader and for whatever replaces a file a link names.
#pragma once

#include <string>

namespace platform_linux {

// The canonical absolute path of an existing file, or "".
std::string FullPathOf(const std::string& path);

}  // namespace platform_linux
