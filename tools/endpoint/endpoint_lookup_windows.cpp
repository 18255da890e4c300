/*
 * Finds and describes audio endpoints through the platform's device enumerator. EnumerateEndpoints
 * turns each device into an entry of plain text, which EndpointLine and IsActive then read without
 * going back to the device. FindEndpoint goes the other way, from the text a user gave to the
 * device. Failures that leave no answer become a ToolError, while a single device that cannot be
 * read is skipped or described by substitute text.
 */
#include "tools/endpoint/endpoint_lookup.h"

#include <functiondiscoverykeys_devpkey.h>

#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/endpoint/endpoint_id.h"

namespace {

// Gives "" when the read fails or the value is not a string. The string belongs to the
// PROPVARIANT, so it is taken before PropVariantClear frees it.
std::string StringProperty(IPropertyStore* store, const PROPERTYKEY& key) {
    PROPVARIANT value;
    PropVariantInit(&value);
    WideString text;
    if (SUCCEEDED(store->GetValue(key, &value)) && value.vt == VT_LPWSTR && value.pwszVal) text = value.pwszVal;
    PropVariantClear(&value);
    return NarrowText(text);
}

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
        // A value that is no single known state is shown by its number, so the listing still has a
        // word for it.
        return "state " + std::to_string(state);
    }
}

}  // namespace

ComRef<IMMDeviceEnumerator> DeviceEnumerator() {
    ComRef<IMMDeviceEnumerator> enumerator;
    HRESULT hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                  reinterpret_cast<void**>(enumerator.Out()));
    if (FAILED(hr)) throw ToolError("the platform's device enumerator cannot be created: " + HresultText(hr));
    return enumerator;
}

std::string DeviceIdText(IMMDevice* device) {
    LPWSTR id = nullptr;
    if (FAILED(device->GetId(&id)) || !id) return "";
    // GetId allocates the string and leaves it to the caller to free, so the text is taken first.
    WideString text = id;
    CoTaskMemFree(id);
    return NarrowText(text);
}

const char* FlowText(EDataFlow flow) { return flow == eRender ? "render" : "capture"; }

std::vector<EndpointEntry> EnumerateEndpoints(IMMDeviceEnumerator* enumerator) {
    std::vector<EndpointEntry> entries;
    for (EDataFlow flow : {eRender, eCapture}) {
        ComRef<IMMDeviceCollection> devices;
        HRESULT hr = enumerator->EnumAudioEndpoints(flow, DEVICE_STATEMASK_ALL, devices.Out());
        if (FAILED(hr)) throw ToolError("the platform cannot list its endpoints: " + HresultText(hr));
        UINT count = 0;
        devices->GetCount(&count);
        for (UINT i = 0; i < count; ++i) {
            ComRef<IMMDevice> device;
            // A device that cannot be fetched is left out and the listing goes on; a flow that
            // cannot be enumerated ends it with an error.
            if (FAILED(devices->Item(i, device.Out()))) continue;
            entries.push_back(
                {DeviceIdText(device.get()), FlowText(flow), StateText(device.get()), FriendlyName(device.get())});
        }
    }
    if (entries.empty()) throw ToolError(WithEndpointRemedy("the platform lists no audio endpoint"));
    return entries;
}

std::string EndpointLine(const EndpointEntry& entry) {
    return entry.id + "  " + entry.flow + "  " + entry.state + "  " + entry.name;
}

// Compares with the words StateText itself gives, so a change of wording there needs none here.
bool IsActive(const EndpointEntry& entry) { return entry.state == StateText(DEVICE_STATE_ACTIVE); }

std::string StateText(IMMDevice* device) {
    DWORD state = 0;
    device->GetState(&state);
    return StateText(state);
}

std::string EndpointGuidText(IPropertyStore* store) { return StringProperty(store, PKEY_AudioEndpoint_GUID); }

std::string FriendlyName(IMMDevice* device) {
    ComRef<IPropertyStore> store;
    if (FAILED(device->OpenPropertyStore(STGM_READ, store.Out()))) return "(no property store)";
    return StringProperty(store.get(), PKEY_Device_FriendlyName);
}

std::string WithEndpointRemedy(const std::string& text) {
    return text +
           ": connect or enable a recording device; under Wine without a sound card, put the line "
           "\"pcm.!default { type null }\" in ~/.asoundrc";
}

// Tries three readings in order: empty text, a device ID, a GUID. Only the first uses `flow`; a
// named endpoint is found whichever flow it has. The text must be as ParseEndpoint kept it: a
// lower-case GUID would reach the search below and match nothing.
ComRef<IMMDevice> FindEndpoint(IMMDeviceEnumerator* enumerator, const std::string& endpoint, EDataFlow flow) {
    ComRef<IMMDevice> device;
    if (endpoint.empty()) {
        HRESULT hr = enumerator->GetDefaultAudioEndpoint(flow, eConsole, device.Out());
        if (FAILED(hr)) {
            std::string text = std::string("the platform has no default ") + FlowText(flow) + " endpoint (" +
                               HresultText(hr) + ")";
            // The remedy speaks of a recording device.
            throw ToolError(flow == eCapture ? WithEndpointRemedy(text) : text);
        }
        return device;
    }
    // Text that is not empty and no GUID can only be a device ID, which the enumerator resolves
    // directly.
    if (!NormalizeEndpointGuid(endpoint)) {
        HRESULT hr = enumerator->GetDevice(WideText(endpoint).c_str(), device.Out());
        if (FAILED(hr)) throw ToolError("no endpoint has the ID " + PathText(endpoint) + ": " + HresultText(hr));
        return device;
    }
    // The enumerator has no lookup by this GUID, so the devices' property stores are read one by
    // one, capture first. A flow or device that fails is passed over, since the endpoint may still
    // turn up further on.
    for (EDataFlow each : {eCapture, eRender}) {
        ComRef<IMMDeviceCollection> devices;
        if (FAILED(enumerator->EnumAudioEndpoints(each, DEVICE_STATEMASK_ALL, devices.Out()))) continue;
        UINT count = 0;
        devices->GetCount(&count);
        for (UINT i = 0; i < count; ++i) {
            if (FAILED(devices->Item(i, device.Out()))) continue;
            ComRef<IPropertyStore> store;
            if (FAILED(device->OpenPropertyStore(STGM_READ, store.Out()))) continue;
            // The stored GUID is brought to the braced upper-case form before the comparison. An
            // absent or malformed one normalizes to nothing, which equals no text.
            if (NormalizeEndpointGuid(EndpointGuidText(store.get())) == endpoint) return device;
        }
    }
    throw ToolError("no endpoint has the GUID " + endpoint);
}
