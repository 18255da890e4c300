// What the tests know of the module from outside: its file, its IDs and the size of the record
// it publishes.
#pragma once

#include "platform/apo.h"
#include "platform/module_ids.h"

inline constexpr const wchar_t* kModuleName = L"VEDUDUZO.DLL";

inline constexpr size_t kSpectrumRecordBytes = 472;
