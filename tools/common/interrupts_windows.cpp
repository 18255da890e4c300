#include "tools/common/interrupts.h"

#include <windows.h>

namespace {

std::atomic<bool> interrupted{false};
std::atomic<const char*> cause{""};

const char* CauseOf(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return "Ctrl+C";
    case CTRL_BREAK_EVENT:
        return "Ctrl+Break";
    default:
        return "the console's close";
    }
}
// Set by the tool once it has cleaned up; never closed, as a handler may be on its way to it.
HANDLE cleanedUp = nullptr;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI Interrupt(DWORD event) {
    const char* none = "";
    cause.compare_exchange_strong(none, CauseOf(event));
    interrupted = true;
    if (event == CTRL_CLOSE_EVENT) WaitForSingleObject(cleanedUp, INFINITE);
    return TRUE;
}

}  // namespace

InterruptCatcher::InterruptCatcher(RefusedWrites) {
    cleanedUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(Interrupt, TRUE);
}

InterruptCatcher::~InterruptCatcher() {
    SetEvent(cleanedUp);
    SetConsoleCtrlHandler(Interrupt, FALSE);
}

const std::atomic<bool>& InterruptCatcher::Interrupted() const { return interrupted; }

const char* InterruptCatcher::Cause() { return cause; }

void EndBlockingCall(std::thread&) {}
