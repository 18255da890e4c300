#include "tools/common/interrupts.h"

#include <csignal>

namespace {

std::atomic<bool> interrupted{false};
void Interrupt(int) { interrupted = true; }

}  // namespace

InterruptCatcher::InterruptCatcher(BrokenPipes brokenPipes) {
    struct sigaction action {};
    action.sa_handler = Interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (brokenPipes == BrokenPipes::FailTheWrite) std::signal(SIGPIPE, SIG_IGN);
}

InterruptCatcher::~InterruptCatcher() = default;

const std::atomic<bool>& InterruptCatcher::Interrupted() const { return interrupted; }
