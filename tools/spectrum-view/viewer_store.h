// The store the viewer reads the published record from, read-only. Linux: the copy that a host
// publishes in a store folder; Windows: the endpoint's own store, through the platform's enumerator.
#pragma once

#include <optional>
#include <string>

#include "platform/com.h"
#include "platform/com_ref.h"

// The folder of published stores by default; nothing where the platform's own store is shared.
std::optional<std::string> DefaultViewerStoreFolder();
// The endpoint text as the viewer keeps it (a GUID; on Windows also a whole device ID); nothing
// when it can name no endpoint.
std::optional<std::string> ParseViewerEndpoint(const std::string& text);
// The store; ToolError when it cannot be opened. COM must be initialized.
ComRef<IPropertyStore> OpenViewerStore(const std::string& endpoint, const std::string& folder);
