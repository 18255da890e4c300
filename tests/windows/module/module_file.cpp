/*
 * Locates the module beside the running program and reads files and module resources as plain
 * bytes, giving an empty vector when a file cannot be opened or a resource is not found.
 */
#include "tests/windows/module/module_file.h"

#include <fstream>
#include <iterator>

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Keeps the text up to and including the last separator. With none, npos + 1 wraps to 0 and
    // the folder is empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring ModulePath() { return ProgramFolder() + L"VEDUDUZO.DLL"; }

std::vector<BYTE> ReadWholeFile(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

DataModule::DataModule(const std::wstring& path)
    : module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}

DataModule::~DataModule() {
    if (module) FreeLibrary(module);
}

std::vector<BYTE> DataModule::Resource(LPCWSTR type, LPCWSTR name) const {
    HRSRC info = FindResourceExW(module, type, name, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!info) return {};
    HGLOBAL loaded = LoadResource(module, info);
    const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
    // The bytes are copied, so the result stays valid after the module is freed.
    return bytes ? std::vector<BYTE>(bytes, bytes + SizeofResource(module, info)) : std::vector<BYTE>{};
}
