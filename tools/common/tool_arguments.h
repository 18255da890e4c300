// The command line in UTF-8, the text the tools use inside. Linux hands argv over as it came;
// Windows hands argv over in the ANSI code page, which cannot hold every name and turns some
// into the UTF-8 bytes of others, so there the UTF-16 command line is read instead.
#pragma once

#include <string>
#include <vector>

// Every argument, the program's name first. ToolError when one is not text (on Windows, an
// unpaired surrogate).
std::vector<std::string> Utf8Arguments(int argc, char** argv);
