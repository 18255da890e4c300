/*
 * Finds the device for the text a user gave and reads a device's ID, GUID and friendly name as
 * UTF-8. FindEndpoint goes one of three ways: empty text asks for the default capture endpoint, a
 * GUID is searched for among the endpoints of both flows, and other text goes to the enumerator as
 * an ID. A lookup that finds nothing throws, while the readers of IDs and properties answer a
 * failed call with empty or substitute text.
 */
#include "tools/common/endpoint_lookup.h"

#include <functiondiscoverykeys_devpkey.h>

#include "tools/common/endpoint_id.h"
#include "tools/common/hresult_text.h"
#include "tools/common/path_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

namespace {

std::string StringProperty(IPropertyStore* store, const PROPERTYKEY& key) {
    PROPVARIANT value;
    PropVariantInit(&value);
    WideString text;
    // A missing property, or one that is not a string, leaves the text empty. The copy is made
    // before PropVariantClear frees the string.
    if (SUCCEEDED(store->GetValue(key, &value)) && value.vt == VT_LPWSTR && value.pwszVal) text = value.pwszVal;
    PropVariantClear(&value);
    return NarrowText(text);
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
    WideString text = id;
    CoTaskMemFree(id);
    return NarrowText(text);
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

ComRef<IMMDevice> FindEndpoint(IMMDeviceEnumerator* enumerator, const std::string& endpoint) {
    ComRef<IMMDevice> device;
    if (endpoint.empty()) {
        HRESULT hr = enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, device.Out());
        if (FAILED(hr))
            throw ToolError(
                WithEndpointRemedy("the platform has no default capture endpoint (" + HresultText(hr) + ")"));
        return device;
    }
    // Text without the form of a GUID can only be a device ID here.
    if (!NormalizeEndpointGuid(endpoint)) {
        HRESULT hr = enumerator->GetDevice(WideText(endpoint).c_str(), device.Out());
        if (FAILED(hr)) throw ToolError("no endpoint has the ID " + PathText(endpoint) + ": " + HresultText(hr));
        return device;
    }
    // Endpoints in every state are searched, so a disabled or unplugged one is found too. A device
    // that cannot be read is passed over.
    for (EDataFlow flow : {eCapture, eRender}) {
        ComRef<IMMDeviceCollection> devices;
        if (FAILED(enumerator->EnumAudioEndpoints(flow, DEVICE_STATEMASK_ALL, devices.Out()))) continue;
        UINT count = 0;
        devices->GetCount(&count);
        for (UINT i = 0; i < count; ++i) {
            if (FAILED(devices->Item(i, device.Out()))) continue;
            ComRef<IPropertyStore> store;
            if (FAILED(device->OpenPropertyStore(STGM_READ, store.Out()))) continue;
            // Compares whole strings, so `endpoint` has to be in the braced upper-case form
            // already. An endpoint without the property normalizes to nothing and matches no text.
            if (NormalizeEndpointGuid(EndpointGuidText(store.get())) == endpoint) return device;
        }
    }
    throw ToolError("no endpoint has the GUID " + endpoint);
}
