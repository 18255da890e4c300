// The stand-in MMDeviceEnumerator: the devices of layer::AddDevice and the notification clients.
#pragma once

#include "platform/com.h"

namespace platform_linux {

// The class object of CLSID_MMDeviceEnumerator. It lives as long as the process.
IClassFactory* DeviceEnumeratorFactory();

}  // namespace platform_linux
