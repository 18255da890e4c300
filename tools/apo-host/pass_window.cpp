/*
 * Checks by the clock that a period's audio was handed over before the analysis thread could take
 * it. For each period the host calls CheckHandedOver after the last buffer, then Published once
 * the record is found, which moves waitFrom_ on for the next. Both throw ToolError when the timing
 * no longer proves that the pass saw the whole period.
 */
#include "tools/apo-host/pass_window.h"

#include <algorithm>
#include <string>

#include "analysis/analysis_thread.h"
#include "tools/common/tool_error.h"

namespace {

using Ms = std::chrono::milliseconds;

constexpr Ms kPeriod{kAnalysisPeriodMs};
constexpr Ms kHandoverTime = kPeriod - Ms{20};

std::string Milliseconds(PassWindow::Clock::duration time) {
    return std::to_string(std::chrono::duration_cast<Ms>(time).count()) + " ms";
}

constexpr const char* kAdvice =
    ": run again on a less loaded machine, with fewer channels or a lower rate, or give --pace realtime, which "
    "does not count on the host keeping up";

}  // namespace

PassWindow::Clock::time_point PassWindow::Wake() const { return waitFrom_ + kHandoverTime; }

void PassWindow::CheckHandedOver(Clock::time_point handedOver) const {
    if (handedOver <= Wake()) return;
    throw ToolError("the host fell behind the analysis: handing the effect " + Milliseconds(kPeriod) +
                    " of audio took " + Milliseconds(handedOver - waitFrom_) +
                    ", and the analysis thread runs its pass " + Milliseconds(kPeriod) +
                    " after the last one whatever the host does, so the pass may have seen "
                    "part of it" +
                    kAdvice);
}

void PassWindow::Published(Clock::time_point seen, Clock::time_point unseen) {
    if (seen < Wake())
        throw ToolError("the analysis thread ran its pass " + Milliseconds(seen - waitFrom_) + " after the last one, " +
                        "sooner than the " + Milliseconds(kPeriod) +
                        " the host counts on, so the pass may have seen "
                        "part of its audio" +
                        kAdvice);
    // Both are lower bounds on the start of the next wait, so the later one is the tighter. With
    // waitFrom_ at 0 ms and Wake() at 180, an unseen of 203 gives 203, and one of 150 gives 180.
    waitFrom_ = std::max(Wake(), unseen);
}
