// HRESULTs as the tools print them.
#pragma once

#include <string>

#include "platform/types.h"

// "0x80040154 (class not registered)"; the words only for codes the tools commonly meet.
std::string HresultText(HRESULT hr);
// Whether the code says access was denied, in either form: E_ACCESSDENIED or the Win32 error.
bool IsAccessDenied(HRESULT hr);
