// Every operation the platform library exports counts itself, so that a zero count proves a path
// calls nothing of the platform. The table is checked against the library's own export list: an
// operation added to the layer fails here until it is called below and counts.
#include <thread>

#include "exported_operations.h"
#include "layer_test.h"
#include "platform/locale_controls.h"
#include "platform/registry_controls.h"
#include "platform/resource_table.h"
#include "platform/typelib.h"

namespace {

using EveryOperationCountsTest = LayerTest;

// Thread body for the CreateThread row. Its exit code of 0 is checked when the thread is joined at
// the end.
DWORD WINAPI ReturnZero(LPVOID) { return 0; }

// What `work` counts on a thread of its own, which it may end: read as the thread's storage goes.
layer::CallCounts CountsOnEndingThread(const std::function<void()>& work) {
    // Reads the counters from a destructor, because work that ends the thread never returns to the
    // code after it. As a thread-local object, the reader is destroyed when the thread ends,
    // whichever way that happens.
    struct Reader {
        layer::CallCounts* counts = nullptr;
        layer::CallCounts before{};
        ~Reader() {
            // The pointer is null until the thread has set it, and a reader without a target
            // writes nothing.
            if (counts) *counts = CountsSince(before);
        }
    };
    layer::CallCounts counts{};
    std::thread([&] {
        // The reader has to exist before the work starts, or a call that ends the thread would
        // leave nothing behind to take the count.
        thread_local Reader reader;
        reader.counts = &counts;
        // The starting counts are read last, so whatever the thread did before the work is left
        // out of the difference.
        reader.before = layer::ThisThreadCounts();
        work();
    }).join();
    // The reader writes through a pointer to this local, so the result may be read only after the
    // join, when the thread has finished.
    return counts;
}

TEST_F(EveryOperationCountsTest, EachExportedOperationIsCalledAndCounts) {
    const std::set<std::string> exported = ExportedOperations(reinterpret_cast<const void*>(&CloseHandle));
    ASSERT_TRUE(exported.count("CloseHandle")) << "the platform library's symbol table was not read";

    CRITICAL_SECTION cs, spun;
    HANDLE event = nullptr, thread = nullptr;
    HKEY key = nullptr, opened = nullptr;
    void* block = nullptr;
    LONG volatile value = 0;
    void* volatile pointer = nullptr;
    WCHAR text[64];
    DWORD size = 0, number = 7;
    PROPVARIANT variant{};
    const GUID unknownClass{};
    const LPCWSTR missingModule = WSTR("NO-SUCH-MODULE.DLL");
    enum class How { Counts, EndsThread, Intrinsic };
    struct Operation {
        const char* name;
        std::function<void()> call;
        How how = How::Counts;
    };
    // Where an argument can make the call return at once, it does, so that what counts is the
    // operation itself and not another it calls.
    const Operation operations[] = {
        {"InitializeCriticalSection", [&] { InitializeCriticalSection(&cs); }},
        {"InitializeCriticalSectionAndSpinCount", [&] { InitializeCriticalSectionAndSpinCount(&spun, 0); }},
        {"EnterCriticalSection", [&] { EnterCriticalSection(&cs); }},
        {"LeaveCriticalSection", [&] { LeaveCriticalSection(&cs); }},
        {"DeleteCriticalSection", [&] { DeleteCriticalSection(&cs); }},
        {"CreateEventW", [&] { event = CreateEventW(nullptr, TRUE, FALSE, nullptr); }},
        {"SetEvent", [&] { SetEvent(event); }},
        {"ResetEvent", [&] { ResetEvent(event); }},
        {"WaitForSingleObject", [&] { WaitForSingleObject(event, 0); }},
        {"CloseHandle", [&] { CloseHandle(event); }},
        {"Sleep", [] { Sleep(0); }},
        {"CreateThread", [&] { thread = CreateThread(nullptr, 0, ReturnZero, nullptr, 0, nullptr); }},
        {"GetExitCodeThread", [&] { GetExitCodeThread(thread, &number); }},
        {"ExitThread", [] { ExitThread(0); }, How::EndsThread},
        {"FreeLibraryAndExitThread", [] { FreeLibraryAndExitThread(nullptr, 0); }, How::EndsThread},
        {"GetCurrentThreadId", [] { GetCurrentThreadId(); }},
        {"GetLastError", [] { GetLastError(); }},
        {"SetLastError", [] { SetLastError(0); }},
        {"GetThreadLocale", [] { GetThreadLocale(); }},
        {"SetThreadLocale", [] { SetThreadLocale(LOCALE_SYSTEM_DEFAULT); }},
        {"InterlockedIncrement", [&] { InterlockedIncrement(&value); }, How::Intrinsic},
        {"InterlockedDecrement", [&] { InterlockedDecrement(&value); }, How::Intrinsic},
        {"InterlockedExchange", [&] { InterlockedExchange(&value, 3); }, How::Intrinsic},
        {"InterlockedCompareExchange", [&] { InterlockedCompareExchange(&value, 0, 3); }, How::Intrinsic},
        {"InterlockedCompareExchangePointer", [&] { InterlockedCompareExchangePointer(&pointer, &block, nullptr); },
         How::Intrinsic},
        {"CoInitializeEx", [] { CoInitializeEx(nullptr, 0); }},
        {"CoUninitialize", [] { CoUninitialize(); }},
        {"CoTaskMemAlloc", [&] { block = CoTaskMemAlloc(8); }},
        {"CoTaskMemFree", [&] { CoTaskMemFree(block); }},
        {"CoCreateInstance",
         [&] { CoCreateInstance(unknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr); }},
        {"CoGetClassObject",
         [&] { CoGetClassObject(unknownClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr); }},
        {"CoFreeUnusedLibraries", [] { CoFreeUnusedLibraries(); }},
        {"CoFreeUnusedLibrariesEx", [] { CoFreeUnusedLibrariesEx(0, 0); }},
        {"StringFromGUID2", [&] { StringFromGUID2(unknownClass, text, 64); }},
        {"PropVariantClear", [&] { PropVariantClear(&variant); }},
        {"MultiByteToWideChar", [&] { MultiByteToWideChar(CP_ACP, 0, "a", 1, text, 64); }},
        {"CompareStringOrdinal", [] { CompareStringOrdinal(u"a", -1, u"A", -1, TRUE); }},
        {"LoadLibraryW", [&] { LoadLibraryW(missingModule); }},
        {"LoadLibraryExW", [&] { LoadLibraryExW(missingModule, nullptr, 0); }},
        {"GetModuleHandleW", [] { GetModuleHandleW(nullptr); }},
        {"GetModuleHandleExW", [] { GetModuleHandleExW(0, nullptr, nullptr); }},
        {"GetModuleFileNameW", [&] { GetModuleFileNameW(nullptr, text, 64); }},
        {"GetSystemDirectoryW", [&] { GetSystemDirectoryW(text, 64); }},
        {"GetProcAddress", [] { GetProcAddress(nullptr, "Missing"); }},
        {"FreeLibrary", [] { FreeLibrary(nullptr); }},
        {"FindResourceW", [] { FindResourceW(nullptr, nullptr, nullptr); }},
        {"LoadResource", [] { LoadResource(nullptr, nullptr); }},
        {"LockResource", [] { LockResource(nullptr); }},
        {"SizeofResource", [] { SizeofResource(nullptr, nullptr); }},
        {"LoadTypeLib", [] { LoadTypeLib(nullptr, nullptr); }},
        {"RegisterTypeLib", [] { RegisterTypeLib(nullptr, nullptr, nullptr); }},
        {"UnRegisterTypeLib", [&] { UnRegisterTypeLib(unknownClass, 1, 0, 0, SYS_WIN32); }},
        {"RegCreateKeyExW",
         [&] {
             RegCreateKeyExW(HKEY_CLASSES_ROOT, WSTR("Counted"), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr);
         }},
        {"RegSetValueExW",
         [&] { RegSetValueExW(key, WSTR("n"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4); }},
        {"RegQueryValueExW", [&] { RegQueryValueExW(key, WSTR("n"), nullptr, nullptr, nullptr, &size); }},
        {"RegEnumValueW",
         [&] {
             size = 64;
             RegEnumValueW(key, 0, text, &size, nullptr, nullptr, nullptr, nullptr);
         }},
        {"RegEnumKeyExW",
         [&] {
             size = 64;
             RegEnumKeyExW(key, 0, text, &size, nullptr, nullptr, nullptr, nullptr);
         }},
        {"RegDeleteValueW", [&] { RegDeleteValueW(key, WSTR("n")); }},
        {"RegOpenKeyExW", [&] { RegOpenKeyExW(HKEY_CLASSES_ROOT, WSTR("Counted"), 0, KEY_READ, &opened); }},
        {"RegCloseKey",
         [&] {
             RegCloseKey(opened);
             RegCloseKey(key);
         }},
        {"RegDeleteKeyW", [] { RegDeleteKeyW(HKEY_CLASSES_ROOT, WSTR("Counted")); }},
        {"RegDeleteKeyExW", [] { RegDeleteKeyExW(HKEY_CLASSES_ROOT, WSTR("Counted"), KEY_WOW64_64KEY, 0); }},
        {"RegDeleteTreeW", [] { RegDeleteTreeW(HKEY_CLASSES_ROOT, WSTR("Counted")); }},
    };

    std::set<std::string> called;
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        called.insert(operation.name);
        EXPECT_TRUE(exported.count(operation.name)) << "not an export of the platform library";
        if (operation.how == How::Intrinsic) {
            const layer::CallCounts counts = CountsOf(operation.call);
            EXPECT_EQ(counts.systemCalls, 0u);
            EXPECT_EQ(counts.locks, 0u);
            EXPECT_EQ(counts.allocations, 0u);
        } else {
            const layer::CallCounts counts = operation.how == How::EndsThread ? CountsOnEndingThread(operation.call)
                                                                              : CountsOf(operation.call);
            EXPECT_GT(counts.systemCalls, 0u);
        }
    }
    for (const std::string& name : exported)
        EXPECT_TRUE(called.count(name)) << name << " is exported but not called here";

    DeleteCriticalSection(&spun);
    EXPECT_EQ(JoinThread(thread), 0u);
    EXPECT_EQ(layer::OpenRegistryKeys(), 0);
    layer::TakeThreadLocaleCalls();
}

}  // namespace
