#include "tools/spectrum-view/viewer_store.h"

#include "platform/shared_store_controls.h"
#include "tools/common/endpoint_id.h"
#include "tools/common/path_text.h"
#include "tools/common/store_folder_text.h"
#include "tools/common/tool_error.h"

ComRef<IPropertyStore> OpenViewerStore(const std::string& guid, const std::string& folder) {
    std::u16string deviceId = EndpointDeviceId(guid);
    ComRef<IPropertyStore> store;
    HRESULT hr = layer::OpenPublishedStore(deviceId.c_str(), folder, store.Out());
    if (FAILED(hr))
        throw ToolError("cannot open the store of " + guid + " in " + PathText(folder) + ": " +
                        StoreFolderText(PathText(folder), hr));
    return store;
}
