// MultiByteToWideChar for the ANSI code pages, read as Latin-1: enough for the ASCII scripts and
// names the system converts.
#include "platform/linux/counters.h"
#include "platform/linux/thread_state.h"
#include "platform/module.h"

using namespace platform_linux;

namespace {

constexpr UINT kThreadAnsiCodePage = 3;  // CP_THREAD_ACP

}  // namespace

int MultiByteToWideChar(UINT CodePage, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
    CountSystemCall();
    bool ansi = CodePage == CP_ACP || CodePage == kThreadAnsiCodePage;
    if (!ansi || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr)) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1: the text is NUL-terminated and the NUL is converted with it.
    int length = cbMultiByte;
    if (length == -1) {
        length = 0;
        while (lpMultiByteStr[length]) ++length;
        ++length;
    }
    if (cchWideChar == 0) return length;
    if (cchWideChar < length) {
        SetError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < length; ++i) lpWideCharStr[i] = WCHAR(static_cast<unsigned char>(lpMultiByteStr[i]));
    return length;
}
