#include "tools/apo-host/host_endpoint.h"

#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/endpoint/endpoint_id.h"
#include "tools/endpoint/endpoint_lookup.h"

struct HostEndpoint::State {
    ComRef<IPropertyStore> spectrumStore;
    std::string warning;
    HANDLE publisher = nullptr;  // the claim on the endpoint, which dies with the process

    ~State() {
        if (publisher) CloseHandle(publisher);
    }
};

namespace {

// A mutex of the session named from the endpoint the effect publishes on: the first run's handle
// keeps it in being, so a second run finds it there.
HANDLE ClaimPublisher(const std::string& guid, const std::string& spectrumId) {
    WideString name = WideText("Local\\VEDUDUZO.publisher." + guid);
    HANDLE claim = CreateMutexW(nullptr, FALSE, name.c_str());
    DWORD error = GetLastError();
    if (!claim) throw ToolError("cannot claim endpoint " + spectrumId + ": " + Win32ErrorText(error));
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(claim);
        throw ToolError("endpoint " + spectrumId + " is in use: another run publishes on it");
    }
    return claim;
}

}  // namespace

// The device's own store carries PKEY_AudioEndpoint_GUID, so it serves as both stores of the
// record. The effect then builds the capture-flow ID from that GUID and opens what it names: the
// host looks the same ID up first, to read the records back and to say when there is none.
HostEndpoint::HostEndpoint(const std::string& endpoint, const std::string&, RecordLog&)
    : state_(std::make_unique<State>()) {
    ComRef<IMMDeviceEnumerator> enumerator = DeviceEnumerator();
    ComRef<IMMDevice> device = FindEndpoint(enumerator.get(), endpoint);
    std::string id = DeviceIdText(device.get());
    HRESULT hr = device->OpenPropertyStore(STGM_READ, deviceStore_.Out());
    if (FAILED(hr)) throw ToolError("cannot open the property store of endpoint " + id + ": " + HresultText(hr));
    systemEffectsStore_ = ComRef<IPropertyStore>::Borrow(deviceStore_.get());

    std::optional<std::string> guid = NormalizeEndpointGuid(EndpointGuidText(deviceStore_.get()));
    if (!guid) {
        state_->warning = "no spectrum will be published: the store of endpoint " + id + " holds no endpoint GUID";
        return;
    }
    WideString deviceId = EndpointDeviceId(*guid);
    std::string spectrumId = NarrowText(deviceId);
    ComRef<IMMDevice> spectrumDevice;
    hr = enumerator->GetDevice(deviceId.c_str(), spectrumDevice.Out());
    if (FAILED(hr)) {
        state_->warning = "no spectrum will be published: the effect publishes on the capture endpoint " + spectrumId +
                          ", and no device has that ID (" + id + " is not a capture endpoint)";
        return;
    }
    hr = spectrumDevice->OpenPropertyStore(STGM_READWRITE, state_->spectrumStore.Out());
    if (FAILED(hr)) {
        state_->warning = "no spectrum will be published: the store of " + spectrumId +
                          " cannot be opened for writing: " + HresultText(hr);
        return;
    }
    state_->publisher = ClaimPublisher(*guid, spectrumId);
}

HostEndpoint::~HostEndpoint() = default;

IPropertyStore* HostEndpoint::SpectrumStore() const { return state_->spectrumStore.get(); }

std::string HostEndpoint::Warning() const { return state_->warning; }

// The host reads the records back from the store itself: what it did not find, it does not log.
PublishTrouble HostEndpoint::Trouble() const { return {}; }
