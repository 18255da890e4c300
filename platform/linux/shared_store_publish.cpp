// The writing side of published endpoint stores.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/linux/shared_store_file.h"
#include "platform/linux/shared_store_folder.h"
#include "platform/linux/shared_store_writer.h"
#include "platform/shared_store_controls.h"

namespace layer {

namespace {

// What a published store holds, kept here so that each change rewrites the whole file.
struct Mirror {
    std::mutex mutex;
    int folder = -1;  // the checked folder, held so that no one can swap another in under its name
    int lock = -1;    // the publisher's lock, which the kernel drops with the descriptor
    std::string name;
    std::optional<platform_linux::StoreFileWriter> file;  // once the folder is held
    std::vector<platform_linux::SharedValue> values;
    PublishFailure failed;

    ~Mirror() {
        if (lock >= 0) close(lock);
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
    HRESULT Write() { return file->Write(platform_linux::EncodeSharedValues(values)); }
};

// The lock file is never removed: a publisher that unlinked it could leave the next one locking
// a file that no longer has the name the one after it opens.
HRESULT LockPublisher(Mirror& mirror) {
    const HRESULT refused = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    std::string name = mirror.name + ".lock";
    int fd = openat(mirror.folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    0600);
    if (fd < 0) return errno == ELOOP ? refused : platform_linux::FromErrno(errno);
    struct stat info;
    HRESULT hr = S_OK;
    if (fstat(fd, &info) != 0)
        hr = platform_linux::FromErrno(errno);
    else if (!S_ISREG(info.st_mode) || info.st_uid != geteuid())
        hr = refused;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        hr = errno == EWOULDBLOCK ? HRESULT_FROM_WIN32(ERROR_BUSY) : platform_linux::FromErrno(errno);
    if (FAILED(hr)) {
        close(fd);
        return hr;
    }
    mirror.lock = fd;
    return S_OK;
}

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

HRESULT PublishDeviceStore(LPCWSTR deviceId, const std::string& folder, StoreObserver next, PublishFailure failed) {
    std::string name = platform_linux::SharedStoreFileName(deviceId);
    if (name.empty()) return E_INVALIDARG;
    IPropertyStore* store = DeviceStore(deviceId);
    if (!store) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

    auto mirror = std::make_shared<Mirror>();
    HRESULT hr = platform_linux::OpenSharedFolder(folder, true, mirror->folder);
    mirror->name = name;
    mirror->failed = std::move(failed);
    if (SUCCEEDED(hr)) hr = LockPublisher(*mirror);
    if (SUCCEEDED(hr)) hr = CopyStore(store, *mirror);
    // The first write replaces the file whole, which also removes the temporaries that a killed
    // publisher left in the folder; later ones rewrite it in place.
    if (SUCCEEDED(hr)) {
        mirror->file.emplace(mirror->folder, name);
        hr = mirror->Write();
    }
    if (SUCCEEDED(hr)) {
        ObserveStore(store, [mirror, next](const PROPERTYKEY& key, const PROPVARIANT& value) {
            platform_linux::SharedValue shared;
            if (platform_linux::ToSharedValue(key, value, shared)) {
                std::lock_guard<std::mutex> hold(mirror->mutex);
                mirror->Put(shared);
                // The value is already set; a reader simply keeps the previous file.
                HRESULT written = mirror->Write();
                if (FAILED(written) && mirror->failed) mirror->failed(written);
            }
            if (next) next(key, value);
        });
    }
    store->Release();
    return hr;
}

}  // namespace layer
