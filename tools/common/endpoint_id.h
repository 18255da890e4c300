// Endpoint GUIDs as the user types them, and the device ID the effect looks the endpoint up by.
#pragma once

#include <optional>
#include <string>

#include "tools/common/wide_text.h"

// The GUID in its braced upper-case form, braces optional on input; nothing for other text.
std::optional<std::string> NormalizeEndpointGuid(const std::string& text);

// The capture endpoint's device ID: kCaptureDeviceIdPrefix followed by the (normalized) GUID text.
WideString EndpointDeviceId(const std::string& guid);
