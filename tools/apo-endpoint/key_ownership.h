// --take-ownership, on Windows: where an endpoint's key grants administrators read access only,
// the key (and its FxProperties and Properties, where they exist) owned by the administrators
// with an entry granting them full control, for as long as the object lives; then each key's
// original owner and access list given back, also when the writes between failed.
#pragma once

#include <vector>

#include "platform/types.h"
#include "tools/common/wide_text.h"

class KeyOwnership {
public:
    // `path` of the endpoint's key in kMachineKeys. ToolError when the privilege to take
    // ownership is not held (not elevated) or the key refuses.
    explicit KeyOwnership(const WideString& path);
    KeyOwnership(const KeyOwnership&) = delete;
    KeyOwnership& operator=(const KeyOwnership&) = delete;
    ~KeyOwnership();

private:
    struct Held {
        WideString path;
        // The key's owner, group and DACL as it had them, self-relative.
        std::vector<BYTE> descriptor;
    };
    void Take(const WideString& path);
    void GiveBack();

    std::vector<Held> held_;
};
