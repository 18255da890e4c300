// COM runtime: IUnknown, class objects, the task allocator, property variants and stores.
#pragma once

#include "platform/types.h"

#ifdef _WIN32

#include <propidl.h>
#include <propsys.h>

#else

// Declares the part of the COM contract that lets code written against Windows interfaces build
// elsewhere; a Windows build takes the same names from its system headers. Objects live by AddRef
// and Release and are reached through QueryInterface, class objects create them, and property
// stores carry settings as a key with a tagged value.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
// All four contexts: 0x1 | 0x2 | 0x4 | 0x10.
constexpr DWORD CLSCTX_ALL = 0x17;

// The access modes are values, not bits: reading is 0 and cannot be tested with a mask, and
// READWRITE is 2, not 1 | 2.
constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_WRITE = 0x1;
constexpr DWORD STGM_READWRITE = 0x2;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_LPWSTR = 31;
constexpr VARTYPE VT_BLOB = 65;

struct BLOB {
    ULONG cbSize;
    BYTE* pBlobData;
};

// vt says which union member is valid, so check it before reading one. The four leading words put
// the union at offset 8.
struct PROPVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        ULONG ulVal;
        LONGLONG hVal;
        ULONGLONG uhVal;
        double dblVal;
        LPWSTR pwszVal;
        BLOB blob;
    };
};
typedef const PROPVARIANT& REFPROPVARIANT;

struct PROPERTYKEY {
    GUID fmtid;
    DWORD pid;
};
typedef const PROPERTYKEY& REFPROPERTYKEY;

struct IPropertyStore : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* cProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAt(DWORD iProp, PROPERTYKEY* pkey) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT propvar) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
};
inline constexpr IID IID_IPropertyStore = {
    0x886D8EEB, 0x8CF2, 0x4446, {0x8D, 0x02, 0xCD, 0xBA, 0x1D, 0xBD, 0xCF, 0x99}};

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();
LPVOID CoTaskMemAlloc(SIZE_T cb);
void CoTaskMemFree(LPVOID pv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
void CoFreeUnusedLibraries();
void CoFreeUnusedLibrariesEx(DWORD dwUnloadDelay, DWORD dwReserved);
// cchMax counts characters including the final zero. A GUID in braces takes 38, so the buffer
// needs 39; a smaller one gives 0.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// Frees the string or blob that vt names with the task allocator, so such memory must come from
// CoTaskMemAlloc; a variant pointing at a literal must not be cleared.
HRESULT PropVariantClear(PROPVARIANT* pvar);

#endif  // _WIN32

static_assert(sizeof(PROPERTYKEY) == 20);
// BLOB is the widest member: 16 bytes with its padding on 64-bit, 8 on 32-bit, after the 8 leading
// bytes.
static_assert(sizeof(PROPVARIANT) == (sizeof(void*) == 8 ? 24 : 16));
