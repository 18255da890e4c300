// The endpoint the host plays the audio engine for: its device, the property store the effect
// publishes on and the system-effects store that tells the effect which endpoint it serves.
// Linux: a device of the platform layer's stand-in enumerator, named by any GUID; every value set
// on its store reaches the log. Windows: a real device of the platform's enumerator, whose own
// store the host reads the records back from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/apo.h"
#include "platform/com_ref.h"
#include "tools/apo-host/record_log.h"

class HostEndpoint {
public:
    // `endpoint` as ParseEndpoint gave it. With a publish folder, the store is mirrored there for
    // other processes. ToolError on failure.
    HostEndpoint(const std::string& endpoint, const std::string& publishFolder, RecordLog& log);
    HostEndpoint(const HostEndpoint&) = delete;
    HostEndpoint& operator=(const HostEndpoint&) = delete;
    ~HostEndpoint();

    // The record Initialize takes.
    APOInitSystemEffects InitRecord(REFCLSID effect) const;
    // The store the effect will publish on, opened read-write by the host; null when it finds none.
    IPropertyStore* SpectrumStore() const { return spectrumStore_.get(); }
    // Empty, or why the effect will publish nothing here: "no spectrum will be published: ...".
    const std::string& Warning() const { return warning_; }

private:
    std::u16string deviceId_;
    ComRef<IPropertyStore> deviceStore_;
    ComRef<IPropertyStore> systemEffectsStore_;
    ComRef<IPropertyStore> spectrumStore_;
    std::string warning_;
};
