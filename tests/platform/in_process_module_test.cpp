// Modules that tests add in process: loads, exports, DllMain, names and handles.
#include <vector>

#include "layer_test.h"
#include "platform/module_file_controls.h"

namespace {

struct MainCall {
    HINSTANCE module;
    DWORD reason;
};
// The DllMain calls in the order they came. There is no lock, so loads and frees in these tests
// must stay on the test's own thread.
std::vector<MainCall> gMainCalls;
// Makes the next attaches fail; SetUp puts it back so that one test's refusal does not reach the
// next.
bool gRefuseAttach = false;

// Records the call before answering, so a refused attach is on the list too. Only an attach can be
// refused; the detach that follows it gets TRUE.
BOOL WINAPI RecordingMain(HINSTANCE module, DWORD reason, LPVOID) {
    gMainCalls.push_back({module, reason});
    return !(gRefuseAttach && reason == DLL_PROCESS_ATTACH);
}

// Serves as the module's one export and, since it is linked into the test program, as an address
// inside the executable.
int Answer() { return 42; }

class InProcessModuleTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        gMainCalls.clear();
        gRefuseAttach = false;
        // Adding the module gives its handle but no load: its count is 0 and DllMain has not run
        // until a test loads it. The handle is what later loads are compared with.
        engine = layer::AddInProcessModule(u"FAKEENGINE.DLL", {{"CreateKVProc", reinterpret_cast<void*>(&Answer)}},
                                           RecordingMain);
    }
    HMODULE engine = nullptr;
};

TEST_F(InProcessModuleTest, LoadsAreCountedAndDllMainRunsAtFirstAndLast) {
    HMODULE first = LoadLibraryW(u"fakeengine.dll");  // names compare without case
    ASSERT_EQ(first, engine);
    EXPECT_EQ(LoadLibraryW(u"FAKEENGINE.DLL"), engine);
    EXPECT_EQ(layer::ModuleLoadCount(u"FAKEENGINE.DLL"), 2);
    ASSERT_EQ(gMainCalls.size(), 1u);
    EXPECT_EQ(gMainCalls[0].module, engine);
    EXPECT_EQ(gMainCalls[0].reason, DLL_PROCESS_ATTACH);

    // The count goes from 2 to 1, so DllMain must stay silent; only the second free, from 1 to 0,
    // brings the detach.
    EXPECT_TRUE(FreeLibrary(engine));
    EXPECT_EQ(gMainCalls.size(), 1u);
    EXPECT_TRUE(FreeLibrary(engine));
    ASSERT_EQ(gMainCalls.size(), 2u);
    EXPECT_EQ(gMainCalls[1].reason, DLL_PROCESS_DETACH);
    EXPECT_EQ(layer::ModuleLoadCount(u"FAKEENGINE.DLL"), 0);
    EXPECT_FALSE(FreeLibrary(engine));  // no load left to give back
}

TEST_F(InProcessModuleTest, RefusedAttachFailsTheLoadAfterADetach) {
    gRefuseAttach = true;
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"FAKEENGINE.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(layer::ModuleLoadCount(u"FAKEENGINE.DLL"), 0);
    // The refused attach is followed by a detach, as the platform does, so the list holds two
    // calls although no load was ever granted.
    ASSERT_EQ(gMainCalls.size(), 2u);
    EXPECT_EQ(gMainCalls[1].reason, DLL_PROCESS_DETACH);
}

TEST_F(InProcessModuleTest, ExportsAreFoundByExactName) {
    HMODULE module = LoadLibraryW(u"FAKEENGINE.DLL");
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "CreateKVProc")), reinterpret_cast<void*>(&Answer));
    // A name in the wrong case, one that exists as a function but is not in the export table, and
    // an empty one: unlike module names, export names must match exactly.
    for (const char* missing : {"createkvproc", "DllMain", ""}) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, missing), nullptr) << missing;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    }
    // The platform reads a pointer this small as an ordinal, not as text, so it must be turned
    // down without being dereferenced.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr);  // no ordinals
    FreeLibrary(module);
}

TEST_F(InProcessModuleTest, HiddenRemovedAndUnknownModulesAreNotFound) {
    layer::AddInProcessModule(u"OTHER.DLL", {});
    // Hidden by a name in the other case, which must still match. The three names then fail alike:
    // one is hidden, one removed, one was never added.
    layer::HideModule(u"fakeengine.dll");
    layer::RemoveInProcessModule(u"OTHER.DLL");
    for (const char16_t* name : {u"FAKEENGINE.DLL", u"OTHER.DLL", u"NOWHERE.DLL"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(name), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    }
    // Failed lookups must not reach DllMain; this is checked before the reset below.
    EXPECT_TRUE(gMainCalls.empty());
    layer::Reset();
    EXPECT_EQ(LoadLibraryW(u"FAKEENGINE.DLL"), nullptr);  // the reset took the module away
}

// A module added in process stands for a file beside the executable: that full path names it, a
// path elsewhere does not, and a bare name for the system folder alone finds it as already loaded.
TEST_F(InProcessModuleTest, APathBesideTheExecutableNamesTheModule) {
    WCHAR executable[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, executable, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::u16string folder(executable, length);
    // Keeps the slash, so that names can be appended: "/a/b/tests" becomes "/a/b/".
    folder.resize(folder.find_last_of(u'/') + 1);
    struct Case {
        std::u16string name;
        DWORD flags;
        bool found;
    };
    // The third case finds the module although its count is back at 0 by then: one added in
    // process needs no earlier load to count as present. The last two have the right file name in
    // the wrong folder, and the name alone must not match.
    for (const Case& c : {Case{folder + u"FAKEENGINE.DLL", 0, true},
                          Case{folder + u"fakeengine.dll", LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR, true},
                          Case{u"FAKEENGINE.DLL", LOAD_LIBRARY_SEARCH_SYSTEM32, true},
                          Case{u"/nowhere/FAKEENGINE.DLL", 0, false}, Case{folder + u"sub/FAKEENGINE.DLL", 0, false}}) {
        HMODULE module = LoadLibraryExW(c.name.c_str(), nullptr, c.flags);
        EXPECT_EQ(module, c.found ? engine : nullptr) << c.flags;
        // Gives each load back at once, so the cases do not depend on one another and the count
        // ends at 0.
        if (module) FreeLibrary(module);
    }
    EXPECT_EQ(layer::ModuleLoadCount(u"FAKEENGINE.DLL"), 0);
}

// A data-file load is for resources: DllMain does not run until a load for code comes.
TEST_F(InProcessModuleTest, DataFileLoadCountsWithoutDllMain) {
    HMODULE data = LoadLibraryExW(u"FAKEENGINE.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_EQ(data, engine);
    EXPECT_TRUE(gMainCalls.empty());
    // The load for code returns the same handle and brings the attach that the data load left out.
    // Both count, so two frees follow, and the list ends with one attach and one detach.
    EXPECT_EQ(LoadLibraryW(u"FAKEENGINE.DLL"), engine);
    EXPECT_EQ(gMainCalls.size(), 1u);
    FreeLibrary(engine);
    FreeLibrary(engine);
    ASSERT_EQ(gMainCalls.size(), 2u);
    EXPECT_EQ(gMainCalls[1].reason, DLL_PROCESS_DETACH);
}

TEST_F(InProcessModuleTest, GetModuleHandleFindsLoadedModulesWithoutALoad) {
    // Added but not loaded is not enough here: the handle is found only while a load is held.
    EXPECT_EQ(GetModuleHandleW(u"FAKEENGINE.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    LoadLibraryW(u"FAKEENGINE.DLL");
    EXPECT_EQ(GetModuleHandleW(u"FakeEngine.Dll"), engine);
    EXPECT_EQ(layer::ModuleLoadCount(u"FAKEENGINE.DLL"), 1);

    HMODULE held = nullptr;
    // With no flags the call takes a load of its own, raising the count to 2; the next call, with
    // the unchanged-refcount flag, leaves it there. That makes two loads to free.
    ASSERT_TRUE(GetModuleHandleExW(0, u"FAKEENGINE.DLL", &held));
    EXPECT_EQ(held, engine);
    EXPECT_EQ(layer::ModuleLoadCount(u"FAKEENGINE.DLL"), 2);
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, u"FAKEENGINE.DLL", &held));
    EXPECT_EQ(layer::ModuleLoadCount(u"FAKEENGINE.DLL"), 2);
    FreeLibrary(engine);
    FreeLibrary(engine);
    EXPECT_FALSE(GetModuleHandleExW(0, u"FAKEENGINE.DLL", &held));
    // held still carried the module's handle from the calls above, so null here shows that a
    // failing call clears it.
    EXPECT_EQ(held, nullptr);
}

// The file name of an in-process module is its name; a path that does not fit is cut to n - 1
// characters and a NUL, and the call answers n with ERROR_INSUFFICIENT_BUFFER.
TEST_F(InProcessModuleTest, FileNameFitsOrIsCutAsThePlatformCutsIt) {
    struct Case {
        DWORD size;
        DWORD result;
        const char16_t* text;
        DWORD error;
    };
    // The name has 14 characters. Size 15 just holds it with its NUL and answers 14; size 14 also
    // answers 14 but has room for only 13 characters, so the last error is what tells the two
    // apart. Size 1 leaves room for the NUL alone.
    for (const Case& c : {Case{260, 14, u"FAKEENGINE.DLL", 0}, Case{15, 14, u"FAKEENGINE.DLL", 0},
                          Case{14, 14, u"FAKEENGINE.DL", DWORD(ERROR_INSUFFICIENT_BUFFER)},
                          Case{1, 1, u"", DWORD(ERROR_INSUFFICIENT_BUFFER)}}) {
        // One more than the largest size tried, so that the element just past the size can be
        // checked in every case, also at 260.
        WCHAR buffer[261];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(engine, buffer, c.size), c.result) << c.size;
        EXPECT_EQ(std::u16string(buffer), c.text);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(buffer[c.size], u'#');  // nothing written past n
    }
}

TEST_F(InProcessModuleTest, FileNameFailsOnceForTheModuleItWasToldFor) {
    HMODULE other = layer::AddInProcessModule(u"OTHER.DLL", {});
    WCHAR buffer[MAX_PATH];
    // The error 0 case is a failure that returns 0 and reports no error. Setting 99 beforehand
    // shows that the 0 is really written and not left over.
    for (DWORD error : {DWORD(ERROR_INVALID_HANDLE), DWORD(0)}) {
        layer::FailNextModuleFileName(engine, error);
        // This call must not use up the failure meant for the engine, which is still due on the
        // next lines.
        EXPECT_EQ(GetModuleFileNameW(other, buffer, MAX_PATH), 9u) << "another module answers as usual";
        SetLastError(99);
        EXPECT_EQ(GetModuleFileNameW(engine, buffer, MAX_PATH), 0u) << error;
        EXPECT_EQ(GetLastError(), error);
        EXPECT_EQ(GetModuleFileNameW(engine, buffer, MAX_PATH), 14u) << "only the next call fails";
    }
    // The executable outlives a reset; its failure does not.
    layer::FailNextModuleFileName(nullptr, ERROR_INVALID_HANDLE);
    // The failure is set and then dropped by the reset before any call could use it up.
    layer::Reset();
    EXPECT_GT(GetModuleFileNameW(nullptr, buffer, MAX_PATH), 0u);
}

TEST_F(InProcessModuleTest, ExecutableIsTheHandleWithoutAName) {
    HMODULE executable = GetModuleHandleW(nullptr);
    ASSERT_NE(executable, nullptr);
    WCHAR path[4096];
    DWORD length = GetModuleFileNameW(nullptr, path, 4096);
    ASSERT_GT(length, 0u);
    WCHAR again[4096];
    // The handle and null must mean the same module, giving equal lengths and equal paths.
    EXPECT_EQ(GetModuleFileNameW(executable, again, 4096), length);
    EXPECT_EQ(std::u16string(path), std::u16string(again));
    EXPECT_EQ(path[0], u'/');
    EXPECT_NE(std::u16string(path).find(u"platform_tests"), std::u16string::npos);

    // Code linked into the executable is found there, and freeing its handle does nothing.
    HMODULE self = nullptr;
    // Takes no unchanged-refcount flag, yet the two frees below both succeed and the executable's
    // handle stays valid: its loads are not counted down.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&Answer), &self));
    EXPECT_EQ(self, executable);
    EXPECT_TRUE(FreeLibrary(self));
    EXPECT_TRUE(FreeLibrary(self));
    EXPECT_EQ(GetModuleHandleW(nullptr), executable);
}

TEST_F(InProcessModuleTest, BadHandlesAndNamesFail) {
    // The address of a local variable is not null and can be read, but no module begins there.
    int notAModule = 0;
    HMODULE bad = reinterpret_cast<HMODULE>(&notAModule);
    WCHAR buffer[8];
    HMODULE held = nullptr;
    struct Case {
        const char* what;
        std::function<bool()> fails;
        DWORD error;
    };
    // The calls are kept as functions so that each runs inside the loop, after the last error is
    // cleared; otherwise an earlier case's code could pass for this one's. Unknown modules give
    // ERROR_MOD_NOT_FOUND, missing arguments ERROR_INVALID_PARAMETER.
    for (const Case& c :
         {Case{"file name", [&] { return GetModuleFileNameW(bad, buffer, 8) == 0; }, DWORD(ERROR_MOD_NOT_FOUND)},
          Case{"export", [&] { return GetProcAddress(bad, "X") == nullptr; }, DWORD(ERROR_MOD_NOT_FOUND)},
          Case{"free", [&] { return !FreeLibrary(bad); }, DWORD(ERROR_MOD_NOT_FOUND)},
          Case{"free null", [] { return !FreeLibrary(nullptr); }, DWORD(ERROR_MOD_NOT_FOUND)},
          Case{"load null", [] { return LoadLibraryW(nullptr) == nullptr; }, DWORD(ERROR_INVALID_PARAMETER)},
          Case{"handle out", [] { return !GetModuleHandleExW(0, nullptr, nullptr); }, DWORD(ERROR_INVALID_PARAMETER)},
          Case{"address",
               [&] {
                   return !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(16),
                                              &held);
               },
               DWORD(ERROR_MOD_NOT_FOUND)}}) {
        SetLastError(0);
        EXPECT_TRUE(c.fails()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST(MultiByteTest, AnsiTextWidensByteForByte) {
    WCHAR wide[8];
    // With no room given, the call only tells the size needed: five characters and, as -1 means
    // text up to its NUL, the NUL as well, so 6.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "HKCR\xE9", -1, nullptr, 0), 6);
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "HKCR\xE9", -1, wide, 8), 6);
    EXPECT_EQ(std::u16string(wide), u"HKCR\u00E9");
    // An explicit length of 2 converts just those bytes and adds no NUL, so the result exactly
    // fills the room and has to be compared by element.
    ASSERT_EQ(MultiByteToWideChar(3, 0, "ab", 2, wide, 2), 2);  // the thread's ANSI code page
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[1], u'b');
}

TEST(MultiByteTest, FailuresSetTheLastError) {
    WCHAR wide[2];
    struct Case {
        UINT codePage;
        const char* text;
        int bytes;
        int room;
        DWORD error;
    };
    // "abc" with its NUL needs 4 characters and has room for 2. The last case would not fit
    // either, 3 bytes into 2, yet reports an invalid parameter: the code page is judged before the
    // room.
    for (const Case& c : {Case{CP_ACP, "abc", -1, 2, DWORD(ERROR_INSUFFICIENT_BUFFER)},
                          Case{CP_ACP, "abc", 0, 2, DWORD(ERROR_INVALID_PARAMETER)},
                          Case{CP_ACP, nullptr, -1, 2, DWORD(ERROR_INVALID_PARAMETER)},
                          Case{65001, "abc", 3, 2, DWORD(ERROR_INVALID_PARAMETER)}}) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, c.text, c.bytes, wide, c.room), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

}  // namespace
