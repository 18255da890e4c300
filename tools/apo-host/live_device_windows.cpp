#include "tools/apo-host/live_device.h"

#include "tools/common/tool_error.h"

// The platform's audio client is not driven yet: a live device is refused with one line.
std::unique_ptr<LiveInput> OpenCapture(const std::string&, UINT32, UINT32, UINT32) {
    throw ToolError("--capture is not available in the Windows build of apo-host yet");
}

std::unique_ptr<LiveOutput> OpenRender(const std::string&, UINT32, UINT32, UINT32) {
    throw ToolError("--render is not available in the Windows build of apo-host yet");
}
