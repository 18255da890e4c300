// HRESULTs as the tools print them.
#pragma once

#include <string>

#include "platform/types.h"

// "0x80040154 (class not registered)"; the words only for codes the tools commonly meet.
std::string HresultText(HRESULT hr);
