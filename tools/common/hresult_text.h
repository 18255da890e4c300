// HRESULTs and Win32 error codes as the tools print them.
#pragma once

#include <string>

#include "platform/types.h"

// "0x80040154 (class not registered)": our words for the codes the tools commonly meet, else
// the system's where it has them.
std::string HresultText(HRESULT hr);
// "error 112 (There is not enough space on the disk)": the code, then the system's words where it
// has words for it that need nothing filled in; the Linux stand-in has none.
std::string Win32ErrorText(DWORD code);
// The system's words for a Win32 code or an HRESULT, without the final stop; empty where it has
// none, or only words with a hole to fill in ("%1 is not ..."), and always on Linux.
std::string SystemWords(DWORD code);
// Whether the code says access was denied, in either form: E_ACCESSDENIED or the Win32 error.
bool IsAccessDenied(HRESULT hr);
