// Endpoint GUIDs as the user types them, and the device ID the effect looks the endpoint up by.
#pragma once

#include <optional>
#include <string>

#include "tools/common/wide_text.h"

// The GUID in its braced upper-case form, braces optional on input; nothing for other text.
std::optional<std::string> NormalizeEndpointGuid(const std::string& text);

// The capture endpoint's device ID: kCaptureDeviceIdPrefix followed by the (normalized) GUID text.
WideString EndpointDeviceId(const std::string& guid);

// Where an endpoint's key lies under the platform's MMDevices\Audio key: its flow's subkey
// ("Render" or "Capture") and the GUID of its device ID "{0.0.F.00000000}.{GUID}" (F: 0 render,
// 1 capture).
struct EndpointKeyName {
    std::string flow;
    std::string guid;
};
// Nothing for an ID of another form.
std::optional<EndpointKeyName> EndpointKeyOf(const std::string& deviceId);
