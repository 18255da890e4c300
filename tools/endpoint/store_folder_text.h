// Why a tool cannot use a store folder, as it tells the user (Linux, where the tools publish in one).
#pragma once

#include <string>

#include "platform/types.h"

// The HRESULT's text; for a folder that the store folder rule refuses, also the rule, what is
// wrong with the folder (or with a file of the store in it) and what to do. `folder` as typed.
std::string StoreFolderText(const std::string& folder, HRESULT hr);
