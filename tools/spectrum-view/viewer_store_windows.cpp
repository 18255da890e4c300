#include "tools/spectrum-view/viewer_store.h"

#include <mmdeviceapi.h>

#include "platform/com_ref.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/endpoint/endpoint_lookup.h"

namespace {

ULONGLONG Ticks(const FILETIME& time) { return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// The key the platform keeps the device's store in: MMDevices\Audio\{Capture|Render}\{GUID}\Properties
// of the 64-bit view, where a win64 system has it. None when it does not open.
HKEY StoreKey(IMMDevice* device) {
    ComRef<IMMEndpoint> endpoint;
    EDataFlow flow = eRender;
    if (FAILED(device->QueryInterface(__uuidof(IMMEndpoint), reinterpret_cast<void**>(endpoint.Out()))) ||
        FAILED(endpoint->GetDataFlow(&flow)))
        return nullptr;
    std::string id = DeviceIdText(device);
    size_t guid = id.find("}.");
    if (guid == std::string::npos) return nullptr;
    std::string path = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\") +
                       (flow == eCapture ? "Capture\\" : "Render\\") + id.substr(guid + 2) + "\\Properties";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, WideText(path).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

}  // namespace

struct ViewerStore::State {
    ComRef<IPropertyStore> store;
    HKEY key = nullptr;

    ~State() {
        if (key) RegCloseKey(key);
    }
};

// A GUID names the endpoint whose GUID it is; the effect publishes on the capture endpoint's.
ViewerStore::ViewerStore(const std::string& endpoint, const std::string&) : state_(std::make_unique<State>()) {
    ComRef<IMMDevice> device = FindEndpoint(DeviceEnumerator().get(), endpoint, eCapture);
    HRESULT hr = device->OpenPropertyStore(STGM_READ, state_->store.Out());
    if (FAILED(hr)) throw ToolError("cannot open the store of " + endpoint + ": " + HresultText(hr));
    state_->key = StoreKey(device.get());
}

ViewerStore::~ViewerStore() = default;

IPropertyStore* ViewerStore::Properties() const { return state_->store.get(); }

// The key's last-write time, in the system's wall time. Wine moves it only when a value's bytes
// change, which is when the viewer would call a value renewed without it.
std::optional<double> ViewerStore::SecondsSinceWritten() const {
    FILETIME written{}, now{};
    if (!state_->key || RegQueryInfoKeyW(state_->key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, &written) != ERROR_SUCCESS)
        return std::nullopt;
    GetSystemTimeAsFileTime(&now);
    return Ticks(now) > Ticks(written) ? double(Ticks(now) - Ticks(written)) * 1e-7 : 0;
}
