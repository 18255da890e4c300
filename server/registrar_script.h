// The registrar's script text, parsed: root blocks of keys, each key with its flags, its
// default text and its nested lines in script order.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

using WideString = std::basic_string<WCHAR>;

struct RegistrarReplacement {
    const WCHAR* name;  // matched without case
    const WCHAR* text;
};

struct RegistrarLine {
    bool bValue = false;  // a `val name = s 'text'` line; otherwise a key
    bool bNoRemove = false;
    bool bForceRemove = false;
    WideString name;
    bool bHasText = false;  // a value's text, or a key's default value
    WideString text;
    std::vector<RegistrarLine> lines;  // a key's nested block
};

struct RegistrarRoot {
    HKEY root;
    std::vector<RegistrarLine> keys;
};

// Replaces every %NAME% of the text by its replacement ("%%" stands for one '%'), then parses.
// Malformed text, an unknown name or nesting deeper than the registrar takes fail with
// E_FAIL, and `roots` is then empty.
HRESULT ParseRegistrarScript(const WCHAR* text, size_t length, const RegistrarReplacement* replacements,
                             size_t replacementCount, std::vector<RegistrarRoot>& roots);
