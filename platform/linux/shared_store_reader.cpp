// The reading side of published endpoint stores: a read-only IPropertyStore over the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <new>

#include "platform/linux/com_object.h"
#include "platform/linux/counters.h"
#include "platform/linux/shared_store_file.h"
#include "platform/linux/shared_store_folder.h"
#include "platform/shared_store_controls.h"

namespace layer {

namespace {

// Keeps only the folder's path and the file's name, with no open descriptor and no cached values.
// GetCount, GetAt and GetValue each go through Load, so a published change shows at the next call.
// Two calls may therefore see different files, and a count from GetCount need not still hold when
// GetAt runs.
class PublishedStore final : public platform_linux::ComObject<IPropertyStore, IID_IPropertyStore> {
public:
    PublishedStore(std::string folder, std::string name) : folder_(std::move(folder)), name_(std::move(name)) {}

    HRESULT STDMETHODCALLTYPE GetCount(DWORD* cProps) override {
        platform_linux::CountSystemCall();
        if (!cProps) return E_POINTER;
        *cProps = 0;
        std::vector<platform_linux::SharedValue> values;
        HRESULT hr = Load(values);
        // Set only on success, so a failed load leaves the count at 0.
        if (SUCCEEDED(hr)) *cProps = DWORD(values.size());
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD iProp, PROPERTYKEY* pkey) override {
        platform_linux::CountSystemCall();
        if (!pkey) return E_POINTER;
        std::vector<platform_linux::SharedValue> values;
        HRESULT hr = Load(values);
        if (FAILED(hr)) return hr;
        // Also reached when the file was replaced by one with fewer values after the caller asked
        // for the count.
        if (iProp >= values.size()) return E_INVALIDARG;
        *pkey = values[iProp].key;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) override {
        platform_linux::CountSystemCall();
        if (!pv) return E_POINTER;
        *pv = PROPVARIANT{};
        std::vector<platform_linux::SharedValue> values;
        HRESULT hr = Load(values);
        if (FAILED(hr)) return hr;
        for (const auto& v : values)
            if (platform_linux::SameKey(v.key, key)) return platform_linux::ToPropVariant(v, *pv);
        return S_OK;  // a missing key reads as VT_EMPTY, as on the platform
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override {
        platform_linux::CountSystemCall();
        // The values belong to the publisher, so writes are refused without looking at the
        // arguments.
        return E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Commit() override {
        platform_linux::CountSystemCall();
        return E_ACCESSDENIED;
    }

private:
    // Each read takes the folder and the file afresh: the publisher replaces the file whole, and
    // may make the folder only after the reader started. Until then the store is empty.
    HRESULT Load(std::vector<platform_linux::SharedValue>& values) const {
        values.clear();
        int folder = -1;
        HRESULT hr = platform_linux::OpenSharedFolder(folder_, false, folder);
        // Only a missing folder reads as an empty store; one that breaks the folder rule stays an
        // error.
        if (hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) return S_OK;
        if (FAILED(hr)) return hr;
        std::vector<BYTE> bytes;
        hr = platform_linux::ReadSharedFile(folder, name_, bytes);
        close(folder);
        // S_FALSE means the file is not there yet. It becomes S_OK with no values, so GetCount
        // gives 0 and GetValue gives VT_EMPTY; passed on to the decoder, the empty bytes would end
        // in E_FAIL.
        if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
        return platform_linux::DecodeSharedValues(bytes, values) ? S_OK : E_FAIL;
    }

    std::string folder_;
    std::string name_;
};

}  // namespace

HRESULT OpenPublishedStore(LPCWSTR deviceId, const std::string& folder, IPropertyStore** store) {
    if (!store) return E_POINTER;
    *store = nullptr;
    // A null or unusable device ID comes back as an empty name and is refused below.
    std::string name = platform_linux::SharedStoreFileName(deviceId);
    if (name.empty() || folder.empty()) return E_INVALIDARG;
    // A folder that is there already is held to the rule now, so that a refused one is said at once.
    int fd = -1;
    HRESULT hr = platform_linux::OpenSharedFolder(folder, false, fd);
    if (FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) return hr;
    // This descriptor served the check alone; the store opens its own at each read.
    if (fd >= 0) close(fd);
    *store = new (std::nothrow) PublishedStore(folder, name);
    return *store ? S_OK : E_OUTOFMEMORY;
}

// Tells when the store file was last written without reading its contents, so a caller can notice
// a change cheaply. S_FALSE with a zero time means that the folder or the file is missing.
HRESULT PublishedStoreWriteTime(LPCWSTR deviceId, const std::string& folder, timespec& written) {
    written = timespec{};
    std::string name = platform_linux::SharedStoreFileName(deviceId);
    if (name.empty() || folder.empty()) return E_INVALIDARG;
    int fd = -1;
    HRESULT hr = platform_linux::OpenSharedFolder(folder, false, fd);
    if (hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) return S_FALSE;
    if (FAILED(hr)) return hr;
    struct stat info;
    // A symbolic link is reported as itself here, so it fails the regular-file test and is
    // refused, as ReadSharedFile would refuse it.
    if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        hr = errno == ENOENT ? S_FALSE : platform_linux::FromErrno(errno);
    else if (!S_ISREG(info.st_mode) || info.st_uid != geteuid())
        hr = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    else
        written = info.st_mtim;
    // Reached on each path after the folder was opened, whether or not the file was accepted.
    close(fd);
    return hr;
}

}  // namespace layer
