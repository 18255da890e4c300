#include "tools/apo-host/host_endpoint.h"

#include "platform/shared_store_controls.h"
#include "tools/common/endpoint_id.h"
#include "tools/common/hresult_text.h"
#include "tools/common/store_folder_text.h"
#include "tools/common/tool_error.h"

HostEndpoint::HostEndpoint(const std::string& guid, const std::string& publishFolder, RecordLog& log)
    : deviceId_(EndpointDeviceId(guid)) {
    layer::AddDevice(deviceId_.c_str(), true);
    deviceStore_ = ComRef<IPropertyStore>(layer::DeviceStore(deviceId_.c_str()));
    if (!deviceStore_) throw ToolError("the stand-in endpoint " + guid + " has no property store");
    if (publishFolder.empty()) {
        layer::ObserveStore(deviceStore_.get(), log.Observer());
    } else {
        HRESULT hr = layer::PublishDeviceStore(deviceId_.c_str(), publishFolder, log.Observer());
        if (FAILED(hr))
            throw ToolError("cannot publish the endpoint store in " + publishFolder + ": " +
                            StoreFolderText(publishFolder, hr));
    }

    systemEffectsStore_ = ComRef<IPropertyStore>(layer::CreateMemoryStore());
    std::u16string text = Utf16Text(guid);
    PROPVARIANT value{};
    value.vt = VT_LPWSTR;
    value.pwszVal = text.data();
    HRESULT hr = systemEffectsStore_->SetValue(PKEY_AudioEndpoint_GUID, value);
    if (FAILED(hr)) throw ToolError("the system-effects store refused the endpoint GUID: " + HresultText(hr));
}

HostEndpoint::~HostEndpoint() {
    layer::ObserveStore(deviceStore_.get(), nullptr);
    deviceStore_.Reset();
    layer::RemoveDevice(deviceId_.c_str());
}
