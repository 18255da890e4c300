// The canonical path of a file: how the loader knows a module's file, and where a link leads.
#pragma once

#include <string>

namespace platform_linux {

// The canonical absolute path of an existing file, or "".
std::string FullPathOf(const std::string& path);

}  // namespace platform_linux
