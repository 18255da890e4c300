// --take-ownership, on Windows: where an endpoint's key grants administrators read access only,
// the key (and its FxProperties and Properties, where they exist) owned by the administrators
// with an entry granting them full control, for as long as the object lives; then each key's
// original owner and access list given back, also when the writes between failed.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

class KeyOwnership {
public:
    // `path` under HKEY_LOCAL_MACHINE, in the 64-bit view. ToolError when the privilege to take
    // ownership is not held (not elevated) or the key refuses.
    explicit KeyOwnership(const std::wstring& path);
    KeyOwnership(const KeyOwnership&) = delete;
    KeyOwnership& operator=(const KeyOwnership&) = delete;
    ~KeyOwnership();

private:
    struct Held {
        std::wstring path;
        // The key's owner, group and DACL as it had them, self-relative.
        std::vector<BYTE> descriptor;
    };
    void Take(const std::wstring& path);
    void GiveBack();

    std::vector<Held> held_;
};
