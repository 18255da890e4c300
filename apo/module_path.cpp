/*
 * GetModulePath turns the length that GetModuleFileNameW returns into an HRESULT, relying on
 * LastErrorResult when that length is 0.
 */
#include "apo/module_path.h"

HRESULT LastErrorResult() {
    HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    return SUCCEEDED(hr) ? E_FAIL : hr;
}

HRESULT GetModulePath(HMODULE hModule, WCHAR (&path)[MAX_PATH]) {
    DWORD length = GetModuleFileNameW(hModule, path, MAX_PATH);
    if (length == 0) return LastErrorResult();
    if (length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    return S_OK;
}
