#include "tools/common/tool_arguments.h"

// Names are bytes here: a name that is not UTF-8 is still one the system can open.
std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }
