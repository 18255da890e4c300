#include "tools/spectrum-view/viewer_store.h"

#include "tools/common/endpoint_lookup.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"

// A GUID names the endpoint whose GUID it is; the effect publishes on the capture endpoint's.
ComRef<IPropertyStore> OpenViewerStore(const std::string& endpoint, const std::string&) {
    ComRef<IPropertyStore> store;
    ComRef<IMMDevice> device = FindEndpoint(DeviceEnumerator().get(), endpoint);
    HRESULT hr = device->OpenPropertyStore(STGM_READ, store.Out());
    if (FAILED(hr)) throw ToolError("cannot open the store of " + endpoint + ": " + HresultText(hr));
    return store;
}
