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

// COM class table. A registered factory wins over the registry's InprocServer32 and over the
// layer's own MMDeviceEnumerator; the table holds a reference on it until it is unregistered or
// the layer is reset.
void RegisterClassFactory(REFCLSID clsid, IClassFactory* factory);
void UnregisterClassFactory(REFCLSID clsid);
// CoCreateInstance of the class answers `hr` until a success code clears it.
void FailCoCreateInstance(REFCLSID clsid, HRESULT hr);

// The next `count` task allocations fail.
void FailNextTaskAllocs(unsigned count);
long LiveTaskAllocs();

// The next call fails, with ERROR_NOT_ENOUGH_MEMORY as its last error.
void FailNextCreateEvent();
void FailNextCreateThread();

// In-process modules for tests, found by LoadLibraryW before any file. Their names compare without
// case; a module of the same name is replaced. The handle stays the module's until it is removed.
struct ModuleExport {
    const char* name;
    void* address;
};
typedef BOOL(WINAPI* DllMainProc)(HINSTANCE, DWORD, LPVOID);
HMODULE AddInProcessModule(LPCWSTR name, std::initializer_list<ModuleExport> exports, DllMainProc dllMain = nullptr);
void RemoveInProcessModule(LPCWSTR name);
// Loads of `name` fail as if no file of that name existed.
void HideModule(LPCWSTR name);
// How many loads of the module (its name, file name or path) are outstanding; 0 when it is not
// loaded.
int ModuleLoadCount(LPCWSTR name);
// Directories searched for module files after the executable's own.
void AddModuleSearchDir(const std::string& dir);
// The system folder: GetSystemDirectoryW names it, and a bare name loaded with
// LOAD_LIBRARY_SEARCH_SYSTEM32 is looked for there.
void SetSystemFolder(const std::string& dir);
// The loader of Vista and 7 before the 2011 loader update: platform_loader::TakesSearchFlags says
// no, and LoadLibraryExW fails every load with a LOAD_LIBRARY_SEARCH_* flag.
void UseLoaderWithoutSearchFlags();

// The clock that time-outs run on. Real by default; a manual clock starts at 0 and moves only
// when told (AdvanceClock does nothing to the real clock). A timed waiter keeps what it has left
// to wait across a switch.
void UseManualClock();
void UseRealClock();
void AdvanceClock(DWORD milliseconds);
ULONGLONG ClockNowMs();
// Threads blocked in a wait (or Sleep) with a finite time-out that has not ended yet. A waiter
// leaves the count inside the SetEvent or AdvanceClock that releases it.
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

// Endpoint devices of the stand-in MMDeviceEnumerator. A device of the same ID is replaced. Its
// OpenPropertyStore answers HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when it has no store.
void AddDevice(LPCWSTR deviceId, bool withStore = true);
void RemoveDevice(LPCWSTR deviceId);
// The device's OpenPropertyStore, or every RegisterEndpointNotificationCallback, answers `hr`
// until a success code clears it.
void FailOpenPropertyStore(LPCWSTR deviceId, HRESULT hr);
void FailRegisterNotification(HRESULT hr);
unsigned NotificationClientCount();
// The device's store, with a reference added; null when it has none.
IPropertyStore* DeviceStore(LPCWSTR deviceId);

// A thread-safe in-memory property store, reference count 1.
IPropertyStore* CreateMemoryStore();
// Called after every SetValue of the store, with the stored copy, on the setting thread, under
// the store's lock (so in the order of the values; the observer may read the store). A store that
// is not the layer's is not observed; an empty observer ends the observation.
typedef std::function<void(const PROPERTYKEY&, const PROPVARIANT&)> StoreObserver;
void ObserveStore(IPropertyStore* store, StoreObserver observer);

}  // namespace layer

#endif  // _WIN32
