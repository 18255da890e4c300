// What a module file's PE headers say about it, read from the file without loading it: the
// machine it was built for, and whether it carries an Authenticode signature (present or absent;
// whether the signature is valid is the platform's to verify).
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"
#include "tools/common/wide_text.h"

inline constexpr WORD kMachineX86 = 0x014C;
inline constexpr WORD kMachineX64 = 0x8664;

struct ModuleImage {
    WORD machine;
    bool signatureCarried;
};

// None when the file cannot be read or is no PE image.
std::optional<ModuleImage> ReadModuleImage(const WideString& path);
// "32-bit (x86)", "64-bit (x64)", or the machine's number.
std::string MachineText(WORD machine);
