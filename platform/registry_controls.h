// Controls of the Linux stand-in registry for tests: failure injection, the open-handle count
// and a dump of the tree. Not part of the platform's surface.
#pragma once

#ifndef _WIN32

#include <string>

#include "platform/registry.h"

namespace layer {

enum class RegOp { CreateKey, OpenKey, DeleteKey, DeleteTree, SetValue, QueryValue, DeleteValue, EnumKey, EnumValue };

// From now on `op` on the key at `keyPath` answers `error`. The path is full and starts with the
// root's name ("HKEY_CLASSES_ROOT\\CLSID"); it compares without case. For the value operations a
// value name narrows the failure to that value (an empty name is the default value); null means
// every value of the key. For CreateKey and OpenKey the path is that of the key asked for.
void FailRegistry(RegOp op, LPCWSTR keyPath, LSTATUS error, LPCWSTR valueName = nullptr);
// A process killed after `changes` more changes (keys made or deleted, values set or deleted,
// each call one): every change after them answers `error`, so nothing a run does later lands.
void FailRegistryChangesAfter(long changes, LSTATUS error);
void ClearRegistryFailures();

// Empties every root, drops all failures and forgets open handles.
void ResetRegistry();

// Handles opened and not yet closed; the predefined roots do not count.
long OpenRegistryKeys();

// The tree below `keyPath` (default: every root), one key per line with its full path, then its
// values indented, in order: `  name = REG_SZ(24) "text"`, `  name = REG_DWORD(4) 15`, other types
// as hex bytes; the default value is named @. UTF-8. Keys are listed depth first, children in
// the registry's enumeration order. Empty when the key does not exist.
std::string DumpRegistry(LPCWSTR keyPath = nullptr);

}  // namespace layer

#endif  // _WIN32
