#include "tools/endpoint/endpoint.h"

#include "platform/com_ref.h"
#include "tools/common/tool_error.h"
#include "tools/endpoint/endpoint_id.h"
#include "tools/endpoint/endpoint_lookup.h"

namespace {

// Whether text could be a device ID: printable ASCII, no spaces, of a length an ID has.
bool LooksLikeDeviceId(const std::string& text) {
    if (text.empty() || text.size() > 512) return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7F) return false;
    return text.find('{') != std::string::npos && text.find('.') != std::string::npos;
}

}  // namespace

const char* const kEndpointForms = "an endpoint GUID or device ID";

std::string DefaultEndpoint() { return ""; }

std::string DefaultEndpointText() { return "the default capture endpoint"; }

std::string ParseEndpoint(const std::string& text) {
    if (text.empty()) return text;
    if (std::optional<std::string> guid = NormalizeEndpointGuid(text)) return *guid;
    if (LooksLikeDeviceId(text)) return text;
    throw NotAnEndpoint(text);
}

std::vector<std::string> ListEndpoints() {
    std::vector<std::string> lines;
    size_t active = 0;
    for (const EndpointEntry& entry : EnumerateEndpoints(DeviceEnumerator().get())) {
        if (IsActive(entry)) ++active;
        lines.push_back(EndpointLine(entry));
    }
    // Endpoints seen once stay listed, not present, after their device is gone (Wine keeps them).
    if (active == 0)
        throw ToolError(WithEndpointRemedy("none of the platform's " + std::to_string(lines.size()) +
                                           " audio endpoints is active"));
    return lines;
}

// The platform's endpoint store is in its registry, shared by every process already.
std::optional<std::string> DefaultStoreFolder() { return std::nullopt; }
