// The endpoint the host plays the audio engine for: its device, the property store the effect
// publishes on and the system-effects store that tells the effect which endpoint it serves.
// Linux: a device of the platform layer's stand-in enumerator, named by any GUID; every value set
// on its store reaches the log, and with a publish folder the store is mirrored there. Windows: a real device of the
// platform's enumerator, whose own store the host reads the records back from.
#pragma once

#include <memory>
#include <string>

#include "platform/apo.h"
#include "platform/com_ref.h"
#include "tools/apo-host/record_log.h"

class HostEndpoint {
public:
    // `endpoint` as ParseEndpoint gave it; the publish folder as DefaultStoreFolder or the user
    // gave it ("" for none; the platform's own store needs none). ToolError on failure.
    HostEndpoint(const std::string& endpoint, const std::string& publishFolder, RecordLog& log);
    HostEndpoint(const HostEndpoint&) = delete;
    HostEndpoint& operator=(const HostEndpoint&) = delete;
    ~HostEndpoint();

    // The record Initialize takes.
    APOInitSystemEffects InitRecord(REFCLSID effect) const;
    // The store the effect will publish on, opened read-write for the host to read the records
    // back from; null when there is none, and where the store tells the log of each record (Linux).
    IPropertyStore* SpectrumStore() const;
    // Empty, or why the effect will publish nothing here: "no spectrum will be published: ...".
    std::string Warning() const;

private:
    struct State;  // the platform's own
    ComRef<IPropertyStore> deviceStore_;
    ComRef<IPropertyStore> systemEffectsStore_;
    std::unique_ptr<State> state_;
};
