// What layer::Reset puts back, one function per part of the layer.
#pragma once

namespace platform_linux {

void ResetClassTable();
void ResetTaskMemory();
void ResetEventFailures();
void ResetThreadFailures();
void ResetModuleControls();  // modules of tests, hidden names, the search, file-name failures
void ResetDevices();
void ResetClock();
void ResetCounters();
void ResetLockFailures();

}  // namespace platform_linux
