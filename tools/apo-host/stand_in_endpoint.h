// The endpoint the host plays the audio engine for: a device of the platform's stand-in
// enumerator, with the property store the effect publishes on, and the system-effects store
// that tells the effect which endpoint it serves.
#pragma once

#include <string>

#include "platform/apo.h"
#include "platform/com_ref.h"
#include "tools/apo-host/record_log.h"

class StandInEndpoint {
public:
    // `guid` in braced form. With a publish folder, the device's store is mirrored there for
    // other processes; either way every value set on it reaches `log`. HostError on failure.
    StandInEndpoint(const std::string& guid, const std::string& publishFolder, RecordLog& log);
    StandInEndpoint(const StandInEndpoint&) = delete;
    StandInEndpoint& operator=(const StandInEndpoint&) = delete;
    ~StandInEndpoint();

    // The record Initialize takes.
    APOInitSystemEffects InitRecord(REFCLSID effect) const;

private:
    std::u16string deviceId_;
    ComRef<IPropertyStore> deviceStore_;
    ComRef<IPropertyStore> systemEffectsStore_;
};
