#include "tools/spectrum-view/viewer_window.h"

#include "tools/common/com_apartment.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/spectrum-view/spectrum_window.h"

const char* const kRateDefaultText = "[default: 48000; the window: the endpoint's device format, else 48000]";

void AddWindowOption(CLI::App& app, bool& window, CLI::Option* once) {
    app.add_flag("--window", window, "show the spectrum in a window; without ENDPOINT, choose one there")
        ->excludes(once);
}

int ShowViewerWindow(const std::string& endpoint, std::optional<UINT32> rate, bool listen) {
    ComApartment apartment(ComApartment::Kind::SingleThreaded);
    if (!CreateSpectrumWindow(endpoint, rate, listen))
        throw ToolError("the window cannot be created: " + Win32ErrorText(GetLastError()));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}
