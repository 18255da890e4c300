// Basic Win32 types, result codes and GUIDs, with the platform's layouts.
// On Windows the toolchain's headers provide them; on Linux they are declared here.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32

#include <windows.h>
#include <objbase.h>

// One UTF-16 literal form for both builds.
#define WSTR(s) L##s

#else

#define WINAPI
#define STDMETHODCALLTYPE
// C linkage keeps the exported names unmangled, so that they can be looked up by plain name.
#define STDAPI extern "C" HRESULT
#define STDAPI_(t) extern "C" t

// Gives char16_t literals to match WCHAR; an L literal would have 32-bit units on Linux.
#define WSTR(s) u##s

typedef int32_t HRESULT;
// An integer, not a bool: a non-zero value counts as true, so test against FALSE rather than TRUE.
typedef int32_t BOOL;
// Fixed at 32 bits, because the language's own long has 64 on 64-bit Linux.
typedef int32_t LONG;
typedef int32_t INT;
typedef int32_t INT32;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef uint32_t UINT32;
typedef uint32_t LCID;
typedef uint16_t WORD;
typedef uint16_t VARTYPE;
typedef uint16_t USHORT;
typedef uint8_t BYTE;
typedef char CHAR;
typedef char16_t WCHAR;
typedef WCHAR OLECHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* LPOLESTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef LONG LSTATUS;

#define TRUE 1
#define FALSE 0

// The fields add up to 4 + 2 + 2 + 8 = 16 bytes with no padding, which the assertion at the end of
// the file holds to.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

// Compares field by field because memcmp cannot run in a constant expression.
constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

// Only the sign bit decides, so S_FALSE (1) succeeds as well; a caller that must tell it from S_OK
// has to compare.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Zero and negative codes pass through, so ERROR_SUCCESS gives S_OK and a failed HRESULT stays as
// it is. A positive code goes into the low 16 bits under 0x8007: ERROR_ACCESS_DENIED (5) gives
// 0x80070005, the same value as E_ACCESSDENIED.
constexpr HRESULT HRESULT_FROM_WIN32(long code) {
    return code <= 0 ? HRESULT(code) : HRESULT(0x80070000u | (uint32_t(code) & 0xFFFFu));
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// The failure codes are written unsigned and cast, since 0x80004001 does not fit a positive
// int32_t; the cast makes it negative, which FAILED relies on.
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = HRESULT(0x80070005u);
// Equals HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY), as 14 is 0x0E; ERROR_NOT_ENOUGH_MEMORY (8) maps to
// a different result.
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT CO_E_DLLNOTFOUND = HRESULT(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = HRESULT(0x800401F9u);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = HRESULT(0x80029C4Au);
constexpr HRESULT TYPE_E_REGISTRYACCESS = HRESULT(0x8002801Cu);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = HRESULT(0x8002801Du);

// Raw system codes are zero or positive, so SUCCEEDED would accept all of them; pass them through
// HRESULT_FROM_WIN32 before returning them as an HRESULT.
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_PATH_NOT_FOUND = 3;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr long ERROR_OUTOFMEMORY = 14;
constexpr long ERROR_INVALID_PARAMETER = 87;
constexpr long ERROR_DISK_FULL = 112;
constexpr long ERROR_INSUFFICIENT_BUFFER = 122;
constexpr long ERROR_MOD_NOT_FOUND = 126;
constexpr long ERROR_PROC_NOT_FOUND = 127;
constexpr long ERROR_BUSY = 170;
constexpr long ERROR_MORE_DATA = 234;
constexpr long ERROR_NO_MORE_ITEMS = 259;
constexpr long ERROR_DLL_INIT_FAILED = 1114;
constexpr long ERROR_KEY_HAS_CHILDREN = 1020;
constexpr long ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr long ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr long ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

#endif  // _WIN32

// Outside the platform branches, so the Windows headers' types are checked as well as the ones
// declared here.
static_assert(sizeof(GUID) == 16);
static_assert(sizeof(WCHAR) == 2);
static_assert(sizeof(HRESULT) == 4 && sizeof(BOOL) == 4 && sizeof(DWORD) == 4);
static_assert(sizeof(UINT_PTR) == sizeof(void*));
