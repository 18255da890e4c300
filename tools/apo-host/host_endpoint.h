// The endpoint the host plays the audio engine for: its device, the property store the effect
// publishes on and the system-effects store that tells the effect which endpoint it serves; and
// the one way the records the effect publishes there reach the log.
// Linux: a device of the platform layer's stand-in enumerator, named by any GUID; the store tells
// of every value set on it, and each record goes to the log as it is set, on the thread that set
// it. With a publish folder the store is mirrored there, under that folder's lock for the endpoint.
// Windows: a real device of the platform's enumerator, claimed by a named mutex of the session;
// nothing tells of a value set on its store, so the host reads each record back from it.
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
    // Empty, or why the effect will publish nothing here: "no spectrum will be published: ...".
    std::string Warning() const;
    bool Publishes() const { return Warning().empty(); }
    // The values the publish folder failed to take so far, and why the first failed (warned on
    // standard error as it happened); none where the platform's own store is read back.
    PublishTrouble Trouble() const;

    // Offline, before the effect is created and after each pass (Windows): the record of the pass
    // just published to the log, and to the store the placeholder that awaits the next, so that
    // even a pass that publishes the very record of the one before is seen to come. A run that
    // ends before the unlock gives the store back what it held before.
    void AwaitNextPass();
    // Offline, while a pass is awaited: whether its record has come, read anew with each call
    // (Windows); the log hears it as it is set (Linux).
    bool PassPublished();
    // After every buffer of a stream on wall time, and once after the unlock with `atUnlock`: the
    // record the store holds to the log, when the log has not had it (Windows).
    void ReadRecord(bool atUnlock);

private:
    struct State;  // the platform's own
    ComRef<IPropertyStore> deviceStore_;
    ComRef<IPropertyStore> systemEffectsStore_;
    std::unique_ptr<State> state_;
};
