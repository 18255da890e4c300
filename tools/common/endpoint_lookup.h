// Endpoints of the platform's own device enumerator, as the tools name and list them (Windows).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com_ref.h"
#include "platform/mmdevice.h"

// The enumerator; COM must be initialized on the thread. ToolError when the enumerator fails, or
// when an endpoint names no device.
ComRef<IMMDeviceEnumerator> DeviceEnumerator();

// "ID  flow  state  name", a line per endpoint in every state, render then capture.
std::vector<std::string> ListEndpoints(IMMDeviceEnumerator* enumerator);

// The text a user gives for an endpoint: a GUID (braces optional, any case) or a whole device
// ID; "" is the default capture endpoint. The text kept, or nothing when it can be neither.
std::optional<std::string> ParseEndpointText(const std::string& text);
// The device for text that ParseEndpointText kept: an ID by GetDevice, a GUID as the endpoint
// whose PKEY_AudioEndpoint_GUID it is.
ComRef<IMMDevice> FindEndpoint(IMMDeviceEnumerator* enumerator, const std::string& endpoint);

// The device's ID, and its PKEY_AudioEndpoint_GUID read from `store` ("" when absent), as UTF-8.
std::string DeviceIdText(IMMDevice* device);
std::string EndpointGuidText(IPropertyStore* store);
