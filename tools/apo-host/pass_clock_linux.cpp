#include "tools/apo-host/pass_clock.h"

#include "analysis/analysis_thread.h"
#include "platform/controls.h"
#include "tools/common/tool_error.h"

namespace {

// Real time the host gives the analysis thread: to start, and to finish a pass.
constexpr DWORD kThreadStartMs = 2000;
constexpr DWORD kPassMs = 10000;

}  // namespace

struct PassClock::State {
    Pace pace;
};

// The layer's clock follows audio time for an offline run, and goes back to real time after.
PassClock::PassClock(Pace pace) : state_(std::make_unique<State>(State{pace})) {
    if (pace == Pace::Offline) layer::UseManualClock();
}

PassClock::~PassClock() {
    if (state_->pace == Pace::Offline) layer::UseRealClock();
}

// The manual clock stands still until the host moves it: no pass can come early.
void PassClock::BeforeLock() {}

bool PassClock::AwaitThread() { return layer::AwaitTimedWaiters(1, kThreadStartMs); }

// The thread waits again once its pass is done; the store told the log of its record meanwhile.
void PassClock::RunPass(HostEndpoint&) {
    layer::AdvanceClock(kAnalysisPeriodMs);
    if (!layer::AwaitTimedWaiters(1, kPassMs)) throw ToolError("the analysis thread did not finish its pass");
}
