#include "exported_operations.h"

#include <dlfcn.h>
#include <link.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// "_Z11CloseHandlePv" names CloseHandle; an unmangled name is itself. Names nested in a namespace
// or class ("_ZN..."), special names ("_ZT...", operators) and reserved ones give "".
std::string GlobalFunctionName(const char* symbol) {
    if (std::strncmp(symbol, "_Z", 2) != 0) return symbol[0] == '_' ? "" : symbol;
    if (!std::isdigit(static_cast<unsigned char>(symbol[2]))) return "";
    char* name = nullptr;
    const unsigned long length = std::strtoul(symbol + 2, &name, 10);
    if (std::strlen(name) < length) return "";
    return std::string(name, length);
}

}  // namespace

std::set<std::string> ExportedOperations(const void* address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    std::ifstream file(info.dli_fname, std::ios::binary | std::ios::ate);
    if (!file) return {};
    std::vector<char> image(size_t(file.tellg()));
    file.seekg(0).read(image.data(), std::streamsize(image.size()));
    if (image.size() < sizeof(ElfW(Ehdr)) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return {};
    const auto& header = *reinterpret_cast<const ElfW(Ehdr)*>(image.data());
    if (header.e_shoff + header.e_shnum * sizeof(ElfW(Shdr)) > image.size()) return {};
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(image.data() + header.e_shoff);

    std::set<std::string> names;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const ElfW(Shdr)& table = sections[i];
        if (table.sh_type != SHT_DYNSYM) continue;
        const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(image.data() + table.sh_offset);
        const char* strings = image.data() + sections[table.sh_link].sh_offset;
        for (size_t k = 0; k < table.sh_size / sizeof(ElfW(Sym)); ++k) {
            const ElfW(Sym)& symbol = symbols[k];
            // What a header defines inline is emitted weak wherever it is not inlined: it is no
            // operation of the library, which defines its own in its sources.
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || ELF64_ST_BIND(symbol.st_info) != STB_GLOBAL ||
                symbol.st_shndx == SHN_UNDEF)
                continue;
            std::string name = GlobalFunctionName(strings + symbol.st_name);
            if (!name.empty()) names.insert(std::move(name));
        }
    }
    return names;
}
