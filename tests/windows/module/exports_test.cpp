// The export directories of both modules as the loader maps them: the module name recorded in
// the directory, the ordinal base, and each name with its ordinal, undecorated.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/windows/module/module_file.h"

namespace {

struct ExportDirectory {
    std::string name;
    DWORD base = 0;
    // Counts the slots of the address table, so it would exceed the number of names if some export
    // had an ordinal only.
    DWORD functions = 0;
    std::map<std::string, DWORD> ordinals;  // by name
};

// The handle is the base address of the mapped image, and the header's offsets are added to it.
// This needs a module mapped as an image; a plain data-file mapping keeps the file layout, where
// these offsets do not fit.
ExportDirectory ReadExports(HMODULE module) {
    const auto* image = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    // These headers have the bitness of the test program, so the module must have the same.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(image + entry.VirtualAddress);
    ExportDirectory directory{
        reinterpret_cast<const char*>(image + exports->Name), exports->Base, exports->NumberOfFunctions, {}};
    const auto* names = reinterpret_cast<const DWORD*>(image + exports->AddressOfNames);
    const auto* indexes = reinterpret_cast<const WORD*>(image + exports->AddressOfNameOrdinals);
    // Names and indexes are parallel arrays. An index counts from 0, so the base is added: index 0
    // with base 1 is ordinal 1.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        directory.ordinals[reinterpret_cast<const char*>(image + names[i])] = exports->Base + indexes[i];
    return directory;
}

// Mapped as an image, without running its entry point or loading what it imports.
class MappedModule {
public:
    explicit MappedModule(const std::wstring& path)
        : module(LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES)) {}
    // Not copyable, because two owners would free the same handle twice.
    MappedModule(const MappedModule&) = delete;
    MappedModule& operator=(const MappedModule&) = delete;
    ~MappedModule() {
        if (module) FreeLibrary(module);
    }
    HMODULE module;
};

struct ModuleCase {
    const wchar_t* file;
    const char* directoryName;
    // Its size also serves as the expected number of exported functions.
    std::map<std::string, DWORD> ordinals;
};

const ModuleCase kModules[] = {
    {L"VEDUDUZO.DLL",
     "KVFXAPODll.dll",
     {{"DllCanUnloadNow", 1}, {"DllGetClassObject", 2}, {"DllRegisterServer", 3}, {"DllUnregisterServer", 4}}},
    {L"DIRIVAVE.DLL", "DIRIVAVE.DLL", {{"CreateKVProc", 1}}},
};

}  // namespace

TEST(Exports, NamesAndOrdinalsAsTheLoaderSeesThem) {
    for (const ModuleCase& c : kModules) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.file)));
        MappedModule mapped(ProgramFolder() + c.file);
        ASSERT_NE(nullptr, mapped.module);
        const ExportDirectory directory = ReadExports(mapped.module);
        EXPECT_EQ(c.directoryName, directory.name);
        EXPECT_EQ(1u, directory.base);
        // Together with the equal maps below, this rules out exports without a name and gaps in
        // the ordinals.
        EXPECT_EQ(c.ordinals.size(), directory.functions);
        EXPECT_EQ(c.ordinals, directory.ordinals);
        for (const auto& [name, ordinal] : c.ordinals) {
            SCOPED_TRACE(name);
            FARPROC byName = GetProcAddress(mapped.module, name.c_str());
            EXPECT_NE(nullptr, byName);
            // MAKEINTRESOURCEA passes the number in place of a name pointer, which GetProcAddress
            // takes as an ordinal. Both ways must lead to the same address.
            EXPECT_EQ(byName, GetProcAddress(mapped.module, MAKEINTRESOURCEA(ordinal)));
        }
    }
}
