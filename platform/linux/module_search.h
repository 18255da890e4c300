// Where the loader finds the file of a module name.
#pragma once

#include <string>
#include <string_view>

namespace platform_linux {

// A path is taken as given. A bare file name is looked for in the executable's directory, then in
// the directories of the modules already loaded, then in the directories of AddModuleSearchDir,
// then in those of MODULE_PATH (colon-separated). Gives the file's full path, or "" when there is
// none. Under the loader lock.
std::string FindModuleFile(std::u16string_view name);

void AddSearchDir(std::string dir);
void ClearSearchDirs();

}  // namespace platform_linux
