// Endpoint GUIDs as the user types them, and the device ID the effect looks the endpoint up by.
#pragma once

#include <optional>
#include <string>

// The GUID in its braced upper-case form, braces optional on input; nothing for other text.
std::optional<std::string> NormalizeEndpointGuid(const std::string& text);

// The capture endpoint's device ID: kCaptureDeviceIdPrefix followed by the (normalized) GUID text.
std::u16string EndpointDeviceId(const std::string& guid);

// Text the tool itself made (an ID, a GUID) in the platform's UTF-16; ToolError for
// text that is not UTF-8, which only a fault of the tool gives.
std::u16string Utf16Text(const std::string& text);
