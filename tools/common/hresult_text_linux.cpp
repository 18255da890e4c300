#include "tools/common/hresult_text.h"

// The stand-in keeps no message table: the code alone.
std::string SystemWords(DWORD) { return {}; }
