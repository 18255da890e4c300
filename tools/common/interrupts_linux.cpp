/*
 * Installs signal handlers that do no more than record an interrupt in two process-wide atomics,
 * which the catcher's methods read. The cleaning up is left to the tool's own loops once they see
 * the flag. A second, empty handler serves EndBlockingCall, which signals one thread to get it out
 * of a system call.
 */
#include "tools/common/interrupts.h"

#include <pthread.h>

#include <csignal>

namespace {

std::atomic<bool> interrupted{false};
std::atomic<const char*> cause{""};

const char* CauseOf(int signal) {
    switch (signal) {
    case SIGINT:
        return "Ctrl+C";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "SIGHUP (the terminal closed)";
    }
}

void Interrupt(int signal) {
    const char* none = "";
    cause.compare_exchange_strong(none, CauseOf(signal));
    // Set after the cause, so that a loop that sees the flag can ask for the cause at once.
    interrupted = true;
}
// Has to be a handler: SIGURG is ignored by default, and an ignored signal interrupts no call.
void EndCall(int) {}

}  // namespace

InterruptCatcher::InterruptCatcher(RefusedWrites refusedWrites) {
    struct sigaction action {};
    action.sa_handler = Interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // nohup ignores it before the tool starts: the run is meant to outlive the terminal.
    struct sigaction hangUp {};
    // With no new action given, this only reads the present one.
    sigaction(SIGHUP, nullptr, &hangUp);
    if (hangUp.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
    struct sigaction endCall {};
    endCall.sa_handler = EndCall;
    sigemptyset(&endCall.sa_mask);
    sigaction(SIGURG, &endCall, nullptr);
    if (refusedWrites == RefusedWrites::FailTheWrite) {
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGXFSZ, SIG_IGN);
    }
}

InterruptCatcher::~InterruptCatcher() = default;

const std::atomic<bool>& InterruptCatcher::Interrupted() const { return interrupted; }

const char* InterruptCatcher::Cause() { return cause; }

// The thread must not have been joined yet, as its handle names no thread afterwards.
void EndBlockingCall(std::thread& thread) { pthread_kill(thread.native_handle(), SIGURG); }
