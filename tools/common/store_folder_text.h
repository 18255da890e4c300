// Why a tool cannot use a store folder, as it tells the user.
#pragma once

#include <string>

#include "platform/types.h"

// The HRESULT's text; for a folder that the store folder rule refuses, also the rule and what to do.
std::string StoreFolderText(const std::string& folder, HRESULT hr);
