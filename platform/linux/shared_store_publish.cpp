// The writing side of published endpoint stores.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/linux/shared_store_file.h"
#include "platform/linux/shared_store_folder.h"
#include "platform/shared_store_controls.h"

namespace layer {

namespace {

// What a published store holds, kept here so that each change rewrites the whole file.
struct Mirror {
    std::mutex mutex;
    int folder = -1;  // the checked folder, held so that no one can swap another in under its name
    std::string name;
    std::vector<platform_linux::SharedValue> values;

    ~Mirror() {
        if (folder >= 0) close(folder);
    }

    void Put(const platform_linux::SharedValue& value) {
        for (auto& v : values)
            if (platform_linux::SameKey(v.key, value.key)) {
                v = value;
                return;
            }
        values.push_back(value);
    }
    HRESULT Write() { return platform_linux::ReplaceFile(folder, name, platform_linux::EncodeSharedValues(values)); }
};

// Every value the store holds now.
HRESULT CopyStore(IPropertyStore* store, Mirror& mirror) {
    DWORD count = 0;
    HRESULT hr = store->GetCount(&count);
    for (DWORD i = 0; SUCCEEDED(hr) && i < count; ++i) {
        PROPERTYKEY key;
        hr = store->GetAt(i, &key);
        if (FAILED(hr)) break;
        PROPVARIANT value{};
        hr = store->GetValue(key, &value);
        platform_linux::SharedValue shared;
        if (SUCCEEDED(hr) && platform_linux::ToSharedValue(key, value, shared)) mirror.Put(shared);
        PropVariantClear(&value);
    }
    return hr;
}

}  // namespace

std::string DefaultPublishFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
        return std::string(runtime) + "/veduduzo-stores";
    // Its name is known to everyone, so another user may make it first; the folder rule then
    // refuses it, and the tools name it and what to do.
    return "/tmp/veduduzo-stores-" + std::to_string(geteuid());
}

HRESULT PublishDeviceStore(LPCWSTR deviceId, const std::string& folder, StoreObserver next) {
    std::string name = platform_linux::SharedStoreFileName(deviceId);
    if (name.empty()) return E_INVALIDARG;
    IPropertyStore* store = DeviceStore(deviceId);
    if (!store) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

    auto mirror = std::make_shared<Mirror>();
    HRESULT hr = platform_linux::OpenSharedFolder(folder, true, mirror->folder);
    mirror->name = name;
    if (SUCCEEDED(hr)) hr = CopyStore(store, *mirror);
    if (SUCCEEDED(hr)) hr = mirror->Write();
    if (SUCCEEDED(hr)) {
        ObserveStore(store, [mirror, next](const PROPERTYKEY& key, const PROPVARIANT& value) {
            platform_linux::SharedValue shared;
            if (platform_linux::ToSharedValue(key, value, shared)) {
                std::lock_guard<std::mutex> hold(mirror->mutex);
                mirror->Put(shared);
                // The value is already set; a reader simply keeps the previous file.
                mirror->Write();
            }
            if (next) next(key, value);
        });
    }
    store->Release();
    return hr;
}

}  // namespace layer
