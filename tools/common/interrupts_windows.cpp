#include "tools/common/interrupts.h"

#include <windows.h>

namespace {

std::atomic<bool> interrupted{false};
// Set by the tool once it has cleaned up; never closed, as a handler may be on its way to it.
HANDLE cleanedUp = nullptr;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI Interrupt(DWORD event) {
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
