#include "tools/spectrum-view/viewer_store.h"

#include "tools/common/endpoint_lookup.h"
#include "tools/common/hresult_text.h"

std::optional<std::string> DefaultViewerStoreFolder() { return std::nullopt; }

std::optional<std::string> ParseViewerEndpoint(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return ParseEndpointText(text);
}

// A GUID names the endpoint whose GUID it is; the effect publishes on the capture endpoint's.
ComRef<IPropertyStore> OpenViewerStore(const std::string& endpoint, const std::string&, std::string& error) {
    ComRef<IPropertyStore> store;
    try {
        ComRef<IMMDeviceEnumerator> enumerator = DeviceEnumerator();
        ComRef<IMMDevice> device = FindEndpoint(enumerator.get(), endpoint);
        HRESULT hr = device->OpenPropertyStore(STGM_READ, store.Out());
        if (FAILED(hr)) error = "cannot open the store of " + endpoint + ": " + HresultText(hr);
    } catch (const EndpointError& failure) {
        error = failure.what();
    }
    return store;
}
