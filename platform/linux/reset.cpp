// layer::Reset: the layer as a new process finds it. Threads, events and modules loaded from
// files are real and stay.
#include "platform/controls.h"
#include "platform/linux/registry_com.h"
#include "platform/linux/reset_parts.h"
#include "platform/registry_controls.h"

void layer::Reset() {
    using namespace platform_linux;
    ResetClassTable();
    ResetTaskMemory();
    ResetEventFailures();
    ResetThreadFailures();
    ResetModuleControls();
    ResetDevices();
    ResetClock();
    ResetCounters();
    ResetRegisteredModules();
    layer::ResetRegistry();
}
