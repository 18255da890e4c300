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

// A bare file name in the system folder alone: its full path, or "" when there is no system folder
// or no such file in it. Under the loader lock.
std::string FindSystemModuleFile(std::u16string_view name);

// What the loader was given by the layer's controls, all put back by ResetSearch.
void AddSearchDir(std::string dir);
void SetSystemDir(std::string dir);
const std::string& SystemDir();  // "" when there is none
void SetSearchFlagsTaken(bool taken);
bool SearchFlagsTaken();
void ResetSearch();

}  // namespace platform_linux
