// The toolchain's headers only declare the multimedia device API's class and interface IDs and
// property keys, and its uuid library lacks them: this is their one definition for every module.
#include <initguid.h>

#include <mmdeviceapi.h>
// Its keys need the property key type that mmdeviceapi.h brings.
#include <functiondiscoverykeys_devpkey.h>
