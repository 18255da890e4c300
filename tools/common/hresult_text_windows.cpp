#include "tools/common/hresult_text.h"

#include <windows.h>

#include "tools/common/wide_text.h"

std::string SystemWords(DWORD code) {
    wchar_t* words = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    std::wstring wide(words ? words : L"", length);
    LocalFree(words);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.')) wide.pop_back();
    // Words with a hole in them ("%1 is not a valid Win32 application") say less than the code.
    if (wide.find(L'%') != std::wstring::npos) return {};
    return NarrowText(wide);
}
