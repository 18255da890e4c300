// The store the viewer reads the published record from, read-only. Linux: the copy that a host
// publishes in a store folder; Windows: the endpoint's own store, through the platform's enumerator.
#pragma once

#include <string>

#include "platform/com.h"
#include "platform/com_ref.h"

// The store of `endpoint` as ParseEndpoint kept it, in `folder` on Linux (see DefaultStoreFolder);
// ToolError when it cannot be opened. COM must be initialized.
ComRef<IPropertyStore> OpenViewerStore(const std::string& endpoint, const std::string& folder);
