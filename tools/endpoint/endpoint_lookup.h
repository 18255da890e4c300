// The platform's own devices behind the endpoints the tools name (Windows).
#pragma once

#include <string>
#include <vector>

#include "platform/com_ref.h"
#include "platform/mmdevice.h"

// The enumerator; COM must be initialized on the thread. ToolError when the enumerator fails, or
// when an endpoint names no device.
ComRef<IMMDeviceEnumerator> DeviceEnumerator();

// "render" or "capture".
const char* FlowText(EDataFlow flow);

// An endpoint as the listings show it: its device ID, its flow's text, its state in words and its
// friendly name.
struct EndpointEntry {
    std::string id;
    std::string flow;
    std::string state;
    std::string name;
};
// Every endpoint in every state, render then capture. ToolError when the platform cannot list
// them, or lists none.
std::vector<EndpointEntry> EnumerateEndpoints(IMMDeviceEnumerator* enumerator);
// The endpoint's line in a listing: "ID  flow  state  name".
std::string EndpointLine(const EndpointEntry& entry);
// Whether the state words are those of an active endpoint.
bool IsActive(const EndpointEntry& entry);
// The device's state in the listing's words ("active", "disabled", "not present", "unplugged").
std::string StateText(IMMDevice* device);

// The text, then what gives a machine without endpoints some: under Wine without a sound card,
// ALSA's null device as the default.
std::string WithEndpointRemedy(const std::string& text);

// The device for text that ParseEndpoint kept: "" as the default endpoint of `flow`, an ID by
// GetDevice, a GUID as the endpoint of either flow whose PKEY_AudioEndpoint_GUID it is.
ComRef<IMMDevice> FindEndpoint(IMMDeviceEnumerator* enumerator, const std::string& endpoint, EDataFlow flow);

// The device's ID, and its PKEY_AudioEndpoint_GUID read from `store` ("" when absent), as UTF-8.
std::string DeviceIdText(IMMDevice* device);
std::string EndpointGuidText(IPropertyStore* store);
// PKEY_Device_FriendlyName of the device's store, "(no property store)" when it opens none.
std::string FriendlyName(IMMDevice* device);
