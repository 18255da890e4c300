// HRESULTs as the tools print them.
#pragma once

#include <string>

#include "platform/types.h"

// "0x80040154"
std::string HresultText(HRESULT hr);
