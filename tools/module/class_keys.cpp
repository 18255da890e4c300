#include "tools/module/class_keys.h"

#include <algorithm>

#include "platform/module.h"
#include "platform/module_ids.h"

namespace {

WideString GuidText(REFGUID guid) {
    WCHAR text[40];
    StringFromGUID2(guid, text, int(std::size(text)));
    return text;
}

// The class's own keys; the AppID script names the module's entry by its file name.
std::vector<WideString> OwnKeys() {
    WideString effectClass = WideText(kEffectClassText);
    return {WSTR("CLSID\\") + effectClass, WSTR("AudioEngine\\AudioProcessingObjects\\") + effectClass,
            WSTR("AppID\\") + WideString(kAppIdText), WSTR("AppID\\ZUVODOZA.DLL"),
            WSTR("TypeLib\\") + GuidText(LIBID_VEDUDUZODlllib)};
}

bool SameKey(const WideString& a, const WideString& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

bool OwnKey(const WideString& path) {
    std::vector<WideString> own = OwnKeys();
    return std::any_of(own.begin(), own.end(), [&](const WideString& key) { return SameKey(key, path); });
}

WideString Parent(const WideString& path) {
    size_t slash = path.find_last_of(WSTR('\\'));
    return slash == WideString::npos ? WideString() : path.substr(0, slash);
}

size_t Depth(const WideString& path) { return size_t(std::count(path.begin(), path.end(), WSTR('\\'))); }

}  // namespace

std::vector<WideString> AbsentClassKeys() {
    std::vector<WideString> absent;
    for (const WideString& own : OwnKeys())
        for (WideString key = own; !key.empty(); key = Parent(key)) {
            bool listed = std::any_of(absent.begin(), absent.end(),
                                      [&](const WideString& a) { return SameKey(a, key); });
            if (!listed && !RegistryKey::Open(kClassKeys, key)) absent.push_back(key);
        }
    std::stable_sort(absent.begin(), absent.end(),
                     [](const WideString& a, const WideString& b) { return Depth(a) > Depth(b); });
    return absent;
}

void DeleteClassKeys(const std::vector<WideString>& created) {
    for (const WideString& key : created) {
        if (OwnKey(key))
            DeleteKeyTree(kClassKeys, key);
        else
            DeleteEmptyKeys(kClassKeys, key, Parent(key));
    }
}
