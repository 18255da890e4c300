// The live spectrum in a window (Windows): the record of an endpoint's store, polled ten times a
// second, drawn as window_layout.h lays it out, and the Listen choice, which keeps a capture
// stream open on the endpoint while it is ticked.
#pragma once

#include <optional>
#include <string>

#include <windows.h>

#include "platform/com.h"

constexpr UINT kWindowPollMs = 100;
inline constexpr wchar_t kSpectrumWindowClass[] = L"SpectrumViewWindow";

// The rate of the device format in an endpoint's store (PKEY_AudioEngine_DeviceFormat), if any.
std::optional<UINT32> DeviceFormatRate(IPropertyStore* store);

constexpr int kListenId = 101;  // the Listen check box's control ID

// Creates the window, shown, for `endpoint` (a GUID or device ID, as the console view takes it;
// "" offers the endpoints to choose from), its frequencies at `rate`, else at the device
// format's, else at 48000 Hz, Listen ticked when `listen`. Null when the platform refuses the
// window. The thread has COM initialized and pumps its messages; the window posts WM_QUIT when it
// is destroyed.
HWND CreateSpectrumWindow(const std::string& endpoint, std::optional<UINT32> rate, bool listen);
