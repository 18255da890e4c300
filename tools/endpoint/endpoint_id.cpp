/*
 * Checks and rewrites endpoint GUIDs, and converts between them and device IDs. EndpointKeyOf
 * relies on NormalizeEndpointGuid for the tail of an ID, so both give GUIDs in one form.
 */
#include "tools/endpoint/endpoint_id.h"

#include <cctype>

#include "platform/module_ids.h"

std::optional<std::string> NormalizeEndpointGuid(const std::string& text) {
    std::string body = text;
    // Braces count only as a pair: 38 characters become 36, while a single brace leaves 37 and is
    // refused below.
    if (body.size() == 38 && body.front() == '{' && body.back() == '}') body = body.substr(1, 36);
    if (body.size() != 36) return std::nullopt;
    for (size_t i = 0; i < body.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? body[i] != '-' : !std::isxdigit(static_cast<unsigned char>(body[i]))) return std::nullopt;
        body[i] = char(std::toupper(static_cast<unsigned char>(body[i])));
    }
    return "{" + body + "}";
}

WideString EndpointDeviceId(const std::string& guid) { return kCaptureDeviceIdPrefix + WideText(guid); }

std::optional<EndpointKeyName> EndpointKeyOf(const std::string& deviceId) {
    const std::string prefix = "{0.0.";
    const std::string middle = ".00000000}.";
    // The length is checked first, so the flow digit at index 5 exists and the GUID's start, 5 + 1
    // + 11 = 17, is not past the end.
    if (deviceId.size() < prefix.size() + 1 + middle.size() || deviceId.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    if (deviceId.compare(prefix.size() + 1, middle.size(), middle) != 0) return std::nullopt;
    char flow = deviceId[prefix.size()];
    if (flow != '0' && flow != '1') return std::nullopt;
    std::optional<std::string> guid = NormalizeEndpointGuid(deviceId.substr(prefix.size() + 1 + middle.size()));
    if (!guid) return std::nullopt;
    return EndpointKeyName{flow == '0' ? "Render" : "Capture", *guid};
}
