// layer::Reset: the layer as a new process finds it. Threads, events and modules that tests
// loaded from files are real and stay; the loads COM took for its servers are given back first,
// while the modules of tests they may name still exist.
#include "platform/controls.h"
#include "platform/linux/registry_com.h"
#include "platform/linux/reset_parts.h"
#include "platform/registry_controls.h"

void layer::Reset() {
    using namespace platform_linux;
    ResetRegisteredModules();
    ResetClassTable();
    ResetTaskMemory();
    ResetEventFailures();
    ResetThreadFailures();
    ResetModuleControls();
    ResetDevices();
    ResetClock();
    ResetCounters();
    ResetLockFailures();
    layer::ResetRegistry();
}
