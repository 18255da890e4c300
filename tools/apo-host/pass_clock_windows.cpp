#include "tools/apo-host/pass_clock.h"

#include <windows.h>

#include "tools/apo-host/host_endpoint.h"
#include "tools/apo-host/pass_window.h"
#include "tools/common/tool_error.h"

namespace {

using Clock = PassWindow::Clock;

// Real time a pass may take to publish, counted from the audio that completes its period.
constexpr std::chrono::milliseconds kPassTime{10000};

}  // namespace

struct PassClock::State {
    PassWindow window{Clock::time_point{}};  // offline: of the next pass
};

// The effect's thread runs on the real clock at either pace: there is no clock to set.
PassClock::PassClock(Pace) : state_(std::make_unique<State>()) {}

PassClock::~PassClock() = default;

// The effect's thread runs on the real clock, whether or not it has a store to publish on; no
// platform service tells the host of it.
bool PassClock::AwaitThread() { return true; }

// The thread starts in the lock and waits before its first pass, as after every other.
void PassClock::BeforeLock() { state_->window = PassWindow(Clock::now()); }

// The handover must end before the thread can wake; from then on the host asks without pause, so
// that it has the record, and starts the next handover, the moment it is there.
// Where the effect publishes nothing, there is no pass to wait for.
void PassClock::RunPass(HostEndpoint& endpoint) {
    if (!endpoint.Publishes()) return;
    PassWindow& window = state_->window;
    const Clock::time_point handedOver = Clock::now();
    window.CheckHandedOver(handedOver);
    Clock::time_point unseen = handedOver;
    for (;;) {
        const Clock::time_point before = Clock::now();
        if (endpoint.PassPublished()) break;
        unseen = before;
        if (before - handedOver > kPassTime) throw ToolError("the analysis thread did not publish its pass");
        if (before < window.Wake()) Sleep(1);
    }
    window.Published(Clock::now(), unseen);
}
