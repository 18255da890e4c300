// The operations a shared library exports, read from its dynamic symbol table.
#pragma once

#include <set>
#include <string>

// The functions of the global namespace that the library holding `address` defines and exports,
// by their bare names: the platform's operations live there, while the layer's controls and
// internals live in namespaces and are left out, as are the weak copies of inline functions of
// the headers. Empty when the library cannot be read.
std::set<std::string> ExportedOperations(const void* address);
