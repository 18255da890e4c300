#include "tools/common/hresult_text.h"

// The stand-in keeps no message table: the code alone.
std::string Win32ErrorText(DWORD code) { return "error " + std::to_string(code); }
