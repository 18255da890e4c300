// The store the viewer reads the published record from, read-only, and when it was last written.
// Linux: the copy that a host publishes in a store folder, written when its file's time says;
// Windows: the endpoint's own store, through the platform's enumerator, written when the registry
// key that holds it was last written (under Wine only a change of bytes moves that time).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/com.h"

class ViewerStore {
public:
    // The store of `endpoint` as ParseEndpoint kept it, in `folder` on Linux (see
    // DefaultStoreFolder); ToolError when it cannot be opened. COM must be initialized.
    ViewerStore(const std::string& endpoint, const std::string& folder);
    ViewerStore(const ViewerStore&) = delete;
    ViewerStore& operator=(const ViewerStore&) = delete;
    ~ViewerStore();

    IPropertyStore* Properties() const;
    // Seconds since the store was last written; none where the platform does not tell.
    std::optional<double> SecondsSinceWritten() const;

private:
    struct State;  // the platform's own
    std::unique_ptr<State> state_;
};
