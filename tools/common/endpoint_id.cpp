/*
 * Checks a typed GUID, brings it to one spelling and builds a capture device ID from it.
 */
#include "tools/common/endpoint_id.h"

#include <cctype>

#include "platform/module_ids.h"

std::optional<std::string> NormalizeEndpointGuid(const std::string& text) {
    std::string body = text;
    // 38 is the 36 characters and two braces; a single brace makes 37 and is refused below.
    if (body.size() == 38 && body.front() == '{' && body.back() == '}') body = body.substr(1, 36);
    if (body.size() != 36) return std::nullopt;
    for (size_t i = 0; i < body.size(); ++i) {
        // The dashes of the 8-4-4-4-12 grouping.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? body[i] != '-' : !std::isxdigit(static_cast<unsigned char>(body[i]))) return std::nullopt;
        body[i] = char(std::toupper(static_cast<unsigned char>(body[i])));
    }
    return "{" + body + "}";
}

WideString EndpointDeviceId(const std::string& guid) { return kCaptureDeviceIdPrefix + WideText(guid); }
