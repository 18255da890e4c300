/*
 * Installs one handler for the stop signals; it only sets a process-wide flag, which loops read
 * through Interrupted(). The destructor restores nothing, so the handler and the ignored signals
 * stay in place until the process ends.
 */
#include "tools/common/interrupts.h"

#include <csignal>

namespace {

std::atomic<bool> interrupted{false};
void Interrupt(int) { interrupted = true; }

}  // namespace

InterruptCatcher::InterruptCatcher(RefusedWrites refusedWrites) {
    // The empty braces leave sa_flags at 0, which is what keeps SA_RESTART off.
    struct sigaction action {};
    action.sa_handler = Interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // nohup ignores it before the tool starts: the run is meant to outlive the terminal.
    struct sigaction hangUp {};
    // A null new action only reads the current one.
    sigaction(SIGHUP, nullptr, &hangUp);
    if (hangUp.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
    if (refusedWrites == RefusedWrites::FailTheWrite) {
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGXFSZ, SIG_IGN);
    }
}

InterruptCatcher::~InterruptCatcher() = default;

const std::atomic<bool>& InterruptCatcher::Interrupted() const { return interrupted; }
