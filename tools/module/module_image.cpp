#include "tools/module/module_image.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// The offsets of the PE format: the DOS header's pointer to the PE signature, the file header's
// machine after that signature, and in the optional header (PE32 or PE32+) the count of data
// directories and the certificate table, the fifth of them.
constexpr size_t kPeOffsetAt = 0x3C;
constexpr size_t kFileHeaderSize = 20;
constexpr WORD kPe32 = 0x10B, kPe32Plus = 0x20B;
constexpr size_t kCertificateDirectory = 4;

template <typename Number>
std::optional<Number> At(const std::vector<char>& bytes, size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(Number)) return std::nullopt;
    Number number;
    std::memcpy(&number, bytes.data() + offset, sizeof(number));
    return number;
}

}  // namespace

std::optional<ModuleImage> ReadModuleImage(const WideString& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file) return std::nullopt;
    // The headers lie within the first pages; the section data after them is not read.
    std::vector<char> bytes(4096);
    file.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(file.gcount()));
    if (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'Z') return std::nullopt;
    std::optional<DWORD> pe = At<DWORD>(bytes, kPeOffsetAt);
    if (!pe || At<DWORD>(bytes, *pe) != DWORD(0x00004550)) return std::nullopt;  // "PE\0\0"
    size_t fileHeader = size_t(*pe) + 4, optional = fileHeader + kFileHeaderSize;
    std::optional<WORD> machine = At<WORD>(bytes, fileHeader);
    std::optional<WORD> magic = At<WORD>(bytes, optional);
    if (!machine || (magic != kPe32 && magic != kPe32Plus)) return std::nullopt;
    size_t count = optional + (magic == kPe32 ? 92 : 108), directories = count + 4;
    std::optional<DWORD> directoryCount = At<DWORD>(bytes, count);
    std::optional<DWORD> certificates = At<DWORD>(bytes, directories + kCertificateDirectory * 8 + 4);
    if (!directoryCount || !certificates) return std::nullopt;
    return ModuleImage{*machine, *directoryCount > kCertificateDirectory && *certificates != 0};
}

std::string MachineText(WORD machine) {
    if (machine == kMachineX86) return "32-bit (x86)";
    if (machine == kMachineX64) return "64-bit (x64)";
    return "machine " + std::to_string(machine);
}
