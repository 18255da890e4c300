/*
 * Turns the user's endpoint text into the form the lookup takes, and lists the platform's
 * endpoints as lines of text. Empty text means the default endpoint and passes through parsing
 * unchanged. Parsing looks at the form alone and does not ask the platform whether the endpoint
 * exists. The listing creates an enumerator for each call and throws when it finds no endpoint or
 * no active one.
 */
#include "tools/common/endpoint.h"

#include "platform/com_ref.h"
#include "tools/common/endpoint_id.h"
#include "tools/common/endpoint_lookup.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"

namespace {

std::string StateText(DWORD state) {
    switch (state) {
    case DEVICE_STATE_ACTIVE:
        return "active";
    case DEVICE_STATE_DISABLED:
        return "disabled";
    case DEVICE_STATE_NOTPRESENT:
        return "not present";
    case DEVICE_STATE_UNPLUGGED:
        return "unplugged";
    default:
        return "state " + std::to_string(state);
    }
}

// Whether text could be a device ID: printable ASCII, no spaces, of a length an ID has.
bool LooksLikeDeviceId(const std::string& text) {
    if (text.empty() || text.size() > 512) return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7F) return false;
    // An ID such as {0.0.1.00000000}.{GUID} holds both characters. A braced GUID with a wrong
    // digit has no dot, so it ends as a usage error instead of being looked up as an ID.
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
    ComRef<IMMDeviceEnumerator> enumerator = DeviceEnumerator();
    std::vector<std::string> lines;
    size_t active = 0;
    for (EDataFlow flow : {eRender, eCapture}) {
        ComRef<IMMDeviceCollection> devices;
        HRESULT hr = enumerator->EnumAudioEndpoints(flow, DEVICE_STATEMASK_ALL, devices.Out());
        if (FAILED(hr)) throw ToolError("the platform cannot list its endpoints: " + HresultText(hr));
        UINT count = 0;
        devices->GetCount(&count);
        for (UINT i = 0; i < count; ++i) {
            ComRef<IMMDevice> device;
            // One device that cannot be fetched costs only its own line, while a failed
            // enumeration above ends the listing.
            if (FAILED(devices->Item(i, device.Out()))) continue;
            // Stays 0 when GetState fails: the line then says "state 0" and the endpoint does not
            // count as active.
            DWORD state = 0;
            device->GetState(&state);
            if (state == DEVICE_STATE_ACTIVE) ++active;
            lines.push_back(DeviceIdText(device.get()) + "  " + (flow == eRender ? "render" : "capture") + "  " +
                            StateText(state) + "  " + FriendlyName(device.get()));
        }
    }
    // Endpoints seen once stay listed, not present, after their device is gone (Wine keeps them).
    if (lines.empty()) throw ToolError(WithEndpointRemedy("the platform lists no audio endpoint"));
    // The count covers both flows, so one active render endpoint is enough to return the list.
    if (active == 0)
        throw ToolError(WithEndpointRemedy("none of the platform's " + std::to_string(lines.size()) +
                                           " audio endpoints is active"));
    return lines;
}

// The platform's endpoint store is in its registry, shared by every process already.
std::optional<std::string> DefaultStoreFolder() { return std::nullopt; }
