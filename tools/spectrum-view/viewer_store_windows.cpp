#include "tools/spectrum-view/viewer_store.h"

#include <mmdeviceapi.h>

#include "platform/com_ref.h"
#include "tools/common/hresult_text.h"
#include "tools/common/registry_key.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/endpoint/endpoint_lookup.h"

namespace {

ULONGLONG Ticks(const FILETIME& time) { return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// The endpoints' keys, where a win64 system has them: the 64-bit view.
const RegistryRoot kEndpointKeys{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, "HKLM",
                                 "run spectrum-view as a user who may read the endpoint's key"};

// The key the platform keeps the device's store in: MMDevices\Audio\{Capture|Render}\{GUID}\Properties.
// None when it does not open: the viewer then goes without the store's write time.
std::optional<RegistryKey> StoreKey(IMMDevice* device) {
    ComRef<IMMEndpoint> endpoint;
    EDataFlow flow = eRender;
    if (FAILED(device->QueryInterface(__uuidof(IMMEndpoint), reinterpret_cast<void**>(endpoint.Out()))) ||
        FAILED(endpoint->GetDataFlow(&flow)))
        return std::nullopt;
    std::string id = DeviceIdText(device);
    size_t guid = id.find("}.");
    if (guid == std::string::npos) return std::nullopt;
    std::string path = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\") +
                       (flow == eCapture ? "Capture\\" : "Render\\") + id.substr(guid + 2) + "\\Properties";
    try {
        return RegistryKey::Open(kEndpointKeys, WideText(path), KEY_QUERY_VALUE);
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

}  // namespace

struct ViewerStore::State {
    ComRef<IPropertyStore> store;
    std::optional<RegistryKey> key;
};

// A GUID names the endpoint whose GUID it is; the effect publishes on the capture endpoint's.
ViewerStore::ViewerStore(const std::string& endpoint, const std::string&) {
    ComRef<IMMDevice> device = FindEndpoint(DeviceEnumerator().get(), endpoint, eCapture);
    ComRef<IPropertyStore> store;
    HRESULT hr = device->OpenPropertyStore(STGM_READ, store.Out());
    if (FAILED(hr)) throw ToolError("cannot open the store of " + endpoint + ": " + HresultText(hr));
    state_.reset(new State{std::move(store), StoreKey(device.get())});
}

ViewerStore::~ViewerStore() = default;

IPropertyStore* ViewerStore::Properties() const { return state_->store.get(); }

// The key's last-write time, in the system's wall time. Wine moves it only when a value's bytes
// change, which is when the viewer would call a value renewed without it.
std::optional<double> ViewerStore::SecondsSinceWritten() const {
    FILETIME written{}, now{};
    if (!state_->key || RegQueryInfoKeyW(state_->key->Handle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, &written) != ERROR_SUCCESS)
        return std::nullopt;
    GetSystemTimeAsFileTime(&now);
    return Ticks(now) > Ticks(written) ? double(Ticks(now) - Ticks(written)) * 1e-7 : 0;
}
