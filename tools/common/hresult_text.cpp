/*
 * Puts error codes into words for the tools' messages. An HRESULT is looked up in the table here
 * first and then in the system's messages, and a Win32 code goes straight to the system. The
 * number is printed in either case, so a code without words can still be told from others.
 */
#include "tools/common/hresult_text.h"

#include <cstdio>

#include "platform/apo.h"

namespace {

struct Meaning {
    HRESULT hr;
    const char* text;
};

// The codes a user of the tools meets most.
const Meaning kMeanings[] = {
    {E_INVALIDARG, "invalid argument"},
    {E_POINTER, "null pointer"},
    {E_OUTOFMEMORY, "out of memory"},
    {E_NOINTERFACE, "no such interface"},
    {E_ACCESSDENIED, "access denied"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "not found"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "no such folder"},
    {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "no space left"},
    {REGDB_E_CLASSNOTREG, "class not registered"},
    {CLASS_E_CLASSNOTAVAILABLE, "class not available"},
    {APOERR_FORMAT_NOT_SUPPORTED, "format not supported"},
    {APOERR_INVALID_CONNECTION_FORMAT, "invalid connection format"},
    {APOERR_NUM_CONNECTIONS_INVALID, "invalid number of connections"},
    {APOERR_APO_LOCKED, "already locked"},
};

}  // namespace

std::string HresultText(HRESULT hr) {
    char text[16];
    // The cast prints the bits of a negative HRESULT as hex; "0x", eight digits and the terminator
    // take 11 of the 16 characters.
    std::snprintf(text, sizeof(text), "0x%08X", unsigned(hr));
    // The table comes before the system, so these codes read the same whatever the system's
    // language, and have words where SystemWords gives none.
    for (const Meaning& meaning : kMeanings)
        if (meaning.hr == hr) return std::string(text) + " (" + meaning.text + ")";
    std::string words = SystemWords(DWORD(hr));
    return words.empty() ? text : std::string(text) + " (" + words + ")";
}

std::string Win32ErrorText(DWORD code) {
    std::string words = SystemWords(code);
    return "error " + std::to_string(code) + (words.empty() ? "" : " (" + words + ")");
}

bool IsAccessDenied(HRESULT hr) { return hr == E_ACCESSDENIED || hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED); }
