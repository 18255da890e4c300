// Dynamic modules, their exports and their resources.
#pragma once

#include "platform/thread.h"

#ifndef _WIN32

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HRSRC__;
typedef HRSRC__* HRSRC;
typedef void* HGLOBAL;
typedef intptr_t(WINAPI* FARPROC)();

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;
// A full path with LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR: the module's dependencies are looked for in its
// own folder. A bare name with LOAD_LIBRARY_SEARCH_SYSTEM32 and no other search flag: only the system
// folder is searched, never the executable's folder, the current folder or the search path. A
// loader without the search flags (layer::UseLoaderWithoutSearchFlags) fails a load that passes
// one with ERROR_INVALID_PARAMETER. A full path with LOAD_WITH_ALTERED_SEARCH_PATH: the
// dependencies are looked for from its folder on.
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x8;
constexpr DWORD LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR = 0x100;
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800;
constexpr UINT CP_ACP = 0;

constexpr DWORD MAX_PATH = 260;

// The name is a file name, looked up as the loader does, or a path.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);
[[noreturn]] void FreeLibraryAndExitThread(HMODULE hLibModule, DWORD dwExitCode);
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
// The folder layer::SetSystemFolder gave, without a separator at its end: its length, or the size
// it needs with its NUL when uSize is too small. The layer has none until one is given: 0 and
// ERROR_PATH_NOT_FOUND.
UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS the name is an address inside the module; without
// GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT the module gains a load, as LoadLibraryW gives.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);

// Resource types and names are integer atoms or texts, as on the platform.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);

// Code unit by code unit, with bIgnoreCase as names compare without case; a count of -1 reads up
// to the NUL. 0 and ERROR_INVALID_PARAMETER for a null text or a count below -1.
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;
int CompareStringOrdinal(LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2, BOOL bIgnoreCase);

#endif  // _WIN32

// Exports come back as FARPROC; converting through the generic function type void(*)() is what
// keeps -Wcast-function-type quiet on both builds.
template <typename Function>
Function ExportAs(FARPROC proc) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}
