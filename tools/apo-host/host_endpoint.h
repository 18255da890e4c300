// The endpoint the host plays the audio engine for: its device, the property store the effect
// publishes on and the system-effects store that tells the effect which endpoint it serves.
// Linux: a device of the platform layer's stand-in enumerator, named by any GUID; every value set
// on its store reaches the log, and with a publish folder the store is mirrored there, under that
// folder's lock for the endpoint. Windows: a real device of the platform's enumerator, whose own
// store the host reads the records back from, claimed by a named mutex of the session.
#pragma once

#include <memory>
#include <string>

#include "platform/apo.h"
#include "platform/com_ref.h"
#include "tools/apo-host/record_log.h"

struct PublishTrouble {
    size_t failedWrites = 0;
    std::string cause;  // "cannot write the endpoint store in FOLDER: why"
};

// One publisher per endpoint, on both platforms: the constructor refuses an endpoint that another
// run publishes on, with a ToolError naming it, before the run has written anything.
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
    // The values the publish folder failed to take so far, and why the first failed (warned on
    // standard error as it happened); none where the platform's own store is read back.
    PublishTrouble Trouble() const;

private:
    struct State;  // the platform's own
    ComRef<IPropertyStore> deviceStore_;
    ComRef<IPropertyStore> systemEffectsStore_;
    std::unique_ptr<State> state_;
};
