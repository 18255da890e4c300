// The module file beside the test program, and the files its resources were built from.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The folder of the running program, with a trailing backslash.
std::wstring ProgramFolder();
std::wstring ModulePath();
std::vector<BYTE> ReadWholeFile(const std::wstring& path);

// A module loaded as a data file, for its resources only; freed at the end of the scope.
class DataModule {
public:
    explicit DataModule(const std::wstring& path);
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;
    ~DataModule();

    HMODULE Handle() const { return module; }
    // The bytes of one resource in US English; empty when there is none.
    std::vector<BYTE> Resource(LPCWSTR type, LPCWSTR name) const;

private:
    HMODULE module;
};
