// How a Linux module carries resources: it exports a table of them under the name
// LayerResourceTable, which FindResourceW finds like any other export of the module. In-process
// test modules give the same table as an export.
#pragma once

#ifndef _WIN32

#include "platform/module.h"

namespace layer {

// Type and name are integer atoms (MAKEINTRESOURCEW) or texts, as on the platform.
struct ResourceEntry {
    LPCWSTR type;
    LPCWSTR name;
    WORD language;
    const void* data;
    DWORD size;
};

struct ResourceTable {
    const ResourceEntry* entries;
    DWORD count;
};

inline constexpr char ResourceTableExport[] = "LayerResourceTable";

}  // namespace layer

#endif  // _WIN32
