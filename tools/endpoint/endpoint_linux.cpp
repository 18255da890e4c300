/*
 * Takes any well-formed GUID as an endpoint and looks up no device; the listing is one fixed line
 * of explanation.
 */
#include "tools/endpoint/endpoint.h"

#include "platform/shared_store_controls.h"
#include "tools/common/tool_error.h"
#include "tools/endpoint/endpoint_id.h"

namespace {

// Kept in the braced upper-case form that NormalizeEndpointGuid returns, since DefaultEndpoint
// hands it out without a pass through ParseEndpoint.
constexpr const char* kStandInEndpoint = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";

}  // namespace

const char* const kEndpointForms = "an endpoint GUID";

std::string DefaultEndpoint() { return kStandInEndpoint; }

std::string DefaultEndpointText() { return kStandInEndpoint; }

std::string ParseEndpoint(const std::string& text) {
    std::optional<std::string> guid = NormalizeEndpointGuid(text);
    if (!guid) throw NotAnEndpoint(text);
    return *guid;
}

std::vector<std::string> ListEndpoints() {
    return {std::string("any GUID names a stand-in capture endpoint made for the run; by default ") + kStandInEndpoint};
}

std::optional<std::string> DefaultStoreFolder() { return layer::DefaultPublishFolder(); }
