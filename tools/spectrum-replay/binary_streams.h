// Standard input and output as bytes: records are binary, and text lines end in a bare newline
// on every build. Linux streams are bytes already; Windows translates line ends unless told not to.
#pragma once

#include <cstdio>
#include <string>

void UseBinaryStandardStreams();

// The file of that UTF-8 name open for reading bytes; ToolError "cannot open NAME: WHY" when it
// cannot be.
FILE* OpenBinaryFile(const std::string& path);
