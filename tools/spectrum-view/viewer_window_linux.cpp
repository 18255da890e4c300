#include "tools/spectrum-view/viewer_window.h"

#include "tools/common/tool_error.h"

const char* const kRateDefaultText = "[default: 48000]";

void AddWindowOption(CLI::App&, bool&, CLI::Option*) {}

// Only --window asks for it, which this build does not offer.
int ShowViewerWindow(const std::string&, std::optional<UINT32>, bool) {
    throw ToolError("the window is drawn only by the Windows build");
}
