// Files the tools find beside their own executable: the module, the engine module.
#pragma once

#include <string>

// The path of `name` in the running executable's folder, in UTF-8.
std::string BesideExecutable(const std::string& name);

// The default module: VEDUDUZO.DLL beside the running executable.
inline std::string ModuleBesideExecutable() { return BesideExecutable("VEDUDUZO.DLL"); }
