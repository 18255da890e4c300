/*
 * Opens a published store by device ID and folder in the constructor, which throws ToolError with
 * the reason when that fails. Both are kept beside the store because each question about its age
 * looks up the write time afresh.
 */
#include "tools/spectrum-view/viewer_store.h"

#include <time.h>

#include "platform/com_ref.h"
#include "platform/shared_store_controls.h"
#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"
#include "tools/endpoint/endpoint_id.h"
#include "tools/endpoint/store_folder_text.h"

struct ViewerStore::State {
    WideString deviceId;
    std::string folder;
    ComRef<IPropertyStore> store;
};

ViewerStore::ViewerStore(const std::string& guid, const std::string& folder)
    : state_(std::make_unique<State>(State{EndpointDeviceId(guid), folder, {}})) {
    HRESULT hr = layer::OpenPublishedStore(state_->deviceId.c_str(), folder, state_->store.Out());
    if (FAILED(hr))
        throw ToolError("cannot open the store of " + guid + " in " + PathText(folder) + ": " +
                        StoreFolderText(folder, hr));
}

ViewerStore::~ViewerStore() = default;

IPropertyStore* ViewerStore::Properties() const { return state_->store.get(); }

// The publisher replaces the file at every write, so its time is the last write's, in wall time.
std::optional<double> ViewerStore::SecondsSinceWritten() const {
    timespec written{}, now{};
    if (layer::PublishedStoreWriteTime(state_->deviceId.c_str(), state_->folder, written) != S_OK) return std::nullopt;
    clock_gettime(CLOCK_REALTIME, &now);
    // The nanosecond part may be negative: from 10.9 to 12.1 seconds it is 2 - 0.8 = 1.2.
    double since = double(now.tv_sec - written.tv_sec) + double(now.tv_nsec - written.tv_nsec) * 1e-9;
    // Wall time can be set back, which would put the write in the future; that counts as just
    // written.
    return since > 0 ? since : 0;
}
