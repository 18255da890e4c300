// Controls of the Linux stand-in for tests and hosts: fakes, failure injection, the clock and
// the counters that prove the real-time path. Not part of the platform's surface.
#pragma once

#ifndef _WIN32

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/mmdevice.h"
#include "platform/module.h"

namespace layer {

// Puts the whole layer back to its start: class table, failures, modules of tests, devices,
// clock, counters.
void Reset();

// COM class table. A registered factory wins over the registry's InprocServer32.
void RegisterClassFactory(REFCLSID clsid, IClassFactory* factory);
void UnregisterClassFactory(REFCLSID clsid);
void FailCoCreateInstance(REFCLSID clsid, HRESULT hr);

// The next `count` task allocations fail.
void FailNextTaskAllocs(unsigned count);
long LiveTaskAllocs();

void FailNextCreateEvent();
void FailNextCreateThread();

// In-process modules for tests, found by LoadLibraryW before any file.
struct ModuleExport {
    const char* name;
    void* address;
};
typedef BOOL(WINAPI* DllMainProc)(HINSTANCE, DWORD, LPVOID);
HMODULE AddInProcessModule(LPCWSTR name, std::initializer_list<ModuleExport> exports, DllMainProc dllMain = nullptr);
void RemoveInProcessModule(LPCWSTR name);
// Loads of `name` fail as if no file of that name existed.
void HideModule(LPCWSTR name);
// How many loads of the module are outstanding; 0 when it is not loaded.
int ModuleLoadCount(LPCWSTR name);
// Directories searched for module files after the executable's own.
void AddModuleSearchDir(const std::string& dir);

// The clock that time-outs run on. Real by default; a manual clock moves only when told.
void UseManualClock();
void UseRealClock();
void AdvanceClock(DWORD milliseconds);
ULONGLONG ClockNowMs();
// Threads blocked in a wait with a finite time-out.
unsigned TimedWaiters();
// Blocks (in real time, at most `realTimeoutMs`) until at least `count` threads wait with a time-out.
bool AwaitTimedWaiters(unsigned count, DWORD realTimeoutMs);

// Per-thread counters of what the calling thread asked of the layer.
struct CallCounts {
    unsigned long long systemCalls;  // every layer operation
    unsigned long long locks;        // critical-section entries
    unsigned long long allocations;  // task allocations
};
CallCounts ThisThreadCounts();

// Endpoint devices of the stand-in MMDeviceEnumerator.
void AddDevice(LPCWSTR deviceId, bool withStore = true);
void RemoveDevice(LPCWSTR deviceId);
void FailOpenPropertyStore(LPCWSTR deviceId, HRESULT hr);
void FailRegisterNotification(HRESULT hr);
unsigned NotificationClientCount();
// The device's store, with a reference added; null when it has none.
IPropertyStore* DeviceStore(LPCWSTR deviceId);

// A thread-safe in-memory property store, reference count 1.
IPropertyStore* CreateMemoryStore();
// Called after every SetValue of the store, with the stored copy, on the setting thread.
typedef std::function<void(const PROPERTYKEY&, const PROPVARIANT&)> StoreObserver;
void ObserveStore(IPropertyStore* store, StoreObserver observer);

}  // namespace layer

#endif  // _WIN32
