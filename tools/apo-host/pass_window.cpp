/*
 * Keeps the moment the thread's current wait is counted from, and throws a ToolError when a
 * handover or a record falls on the wrong side of that wait's end. Each pass calls CheckHandedOver
 * first and Published second; Published also moves the moment on for the next pass.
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

constexpr const char* kAdvice = ": use fewer channels, a lower rate, a less loaded machine or --pace realtime";

}  // namespace

PassWindow::Clock::time_point PassWindow::Wake() const { return waitFrom_ + kHandoverTime; }

void PassWindow::CheckHandedOver(Clock::time_point handedOver) const {
    if (handedOver <= Wake()) return;
    throw ToolError("the analysis pass may have come before its " + Milliseconds(kPeriod) +
                    " of audio was handed over (that ended " + Milliseconds(handedOver - waitFrom_) +
                    " into the thread's " + Milliseconds(kPeriod) + " wait)" + kAdvice);
}

void PassWindow::Published(Clock::time_point seen, Clock::time_point unseen) {
    if (seen < Wake())
        throw ToolError("the analysis pass came " + Milliseconds(seen - waitFrom_) + " into the thread's " +
                        Milliseconds(kPeriod) + " wait, maybe before its audio was handed over" + kAdvice);
    // The later of two lower bounds. Counting from 0 ms, Wake() is 180 ms: a last miss at 195 ms
    // gives 195, one at 170 ms gives 180.
    waitFrom_ = std::max(Wake(), unseen);
}
