#include "tools/common/endpoint_lookup.h"

#include <functiondiscoverykeys_devpkey.h>

#include "platform/text.h"
#include "tools/common/endpoint_id.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"

namespace {

std::string Narrow(LPCWSTR text) {
    if (!text) return "";
    std::optional<std::string> narrow = platform_text::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text));
    return narrow.value_or("?");
}

std::string StringProperty(IPropertyStore* store, const PROPERTYKEY& key) {
    PROPVARIANT value;
    PropVariantInit(&value);
    std::string text;
    if (SUCCEEDED(store->GetValue(key, &value)) && value.vt == VT_LPWSTR) text = Narrow(value.pwszVal);
    PropVariantClear(&value);
    return text;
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
        return "state " + std::to_string(state);
    }
}

// Whether text could be a device ID: printable ASCII, no spaces, of a length an ID has.
bool LooksLikeDeviceId(const std::string& text) {
    if (text.empty() || text.size() > 512) return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7F) return false;
    return text.find('{') != std::string::npos && text.find('.') != std::string::npos;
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
    if (FAILED(device->GetId(&id))) return "";
    std::string text = Narrow(id);
    CoTaskMemFree(id);
    return text;
}

std::string EndpointGuidText(IPropertyStore* store) { return StringProperty(store, PKEY_AudioEndpoint_GUID); }

std::vector<std::string> ListEndpoints(IMMDeviceEnumerator* enumerator) {
    std::vector<std::string> lines;
    for (EDataFlow flow : {eRender, eCapture}) {
        ComRef<IMMDeviceCollection> devices;
        HRESULT hr = enumerator->EnumAudioEndpoints(flow, DEVICE_STATEMASK_ALL, devices.Out());
        if (FAILED(hr)) throw ToolError("the platform cannot list its endpoints: " + HresultText(hr));
        UINT count = 0;
        devices->GetCount(&count);
        for (UINT i = 0; i < count; ++i) {
            ComRef<IMMDevice> device;
            if (FAILED(devices->Item(i, device.Out()))) continue;
            DWORD state = 0;
            device->GetState(&state);
            ComRef<IPropertyStore> store;
            std::string name = SUCCEEDED(device->OpenPropertyStore(STGM_READ, store.Out()))
                                   ? StringProperty(store.get(), PKEY_Device_FriendlyName)
                                   : "(no property store)";
            lines.push_back(DeviceIdText(device.get()) + "  " + (flow == eRender ? "render" : "capture") + "  " +
                            StateText(state) + "  " + name);
        }
    }
    return lines;
}

std::optional<std::string> ParseEndpointText(const std::string& text) {
    if (text.empty()) return text;
    if (std::optional<std::string> guid = NormalizeEndpointGuid(text)) return guid;
    if (LooksLikeDeviceId(text)) return text;
    return std::nullopt;
}

ComRef<IMMDevice> FindEndpoint(IMMDeviceEnumerator* enumerator, const std::string& endpoint) {
    ComRef<IMMDevice> device;
    if (endpoint.empty()) {
        HRESULT hr = enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, device.Out());
        if (FAILED(hr)) throw ToolError("the platform has no default capture endpoint: " + HresultText(hr));
        return device;
    }
    if (!NormalizeEndpointGuid(endpoint)) {
        std::u16string id = Utf16Text(endpoint);
        HRESULT hr = enumerator->GetDevice(reinterpret_cast<LPCWSTR>(id.c_str()), device.Out());
        if (FAILED(hr)) throw ToolError("no endpoint has the ID " + endpoint + ": " + HresultText(hr));
        return device;
    }
    for (EDataFlow flow : {eCapture, eRender}) {
        ComRef<IMMDeviceCollection> devices;
        if (FAILED(enumerator->EnumAudioEndpoints(flow, DEVICE_STATEMASK_ALL, devices.Out()))) continue;
        UINT count = 0;
        devices->GetCount(&count);
        for (UINT i = 0; i < count; ++i) {
            if (FAILED(devices->Item(i, device.Out()))) continue;
            ComRef<IPropertyStore> store;
            if (FAILED(device->OpenPropertyStore(STGM_READ, store.Out()))) continue;
            if (NormalizeEndpointGuid(EndpointGuidText(store.get())) == endpoint) return device;
        }
    }
    throw ToolError("no endpoint has the GUID " + endpoint);
}
