// Loading the built module when one of its module-level locks cannot be initialised: static
// initialisation sets the flag, DllMain refuses the attach, and nothing of the load remains.
#include <gtest/gtest.h>

#include <string>

#include "platform/com.h"
#include "platform/controls.h"
#include "platform/lock_controls.h"
#include "platform/module_ids.h"

namespace {

const char ModulePath[] = VEDUDUZO_PATH;

typedef HRESULT(STDMETHODCALLTYPE* GetClassObjectProc)(REFCLSID, REFIID, LPVOID*);
typedef BOOL(WINAPI* DllMainProc)(HINSTANCE, DWORD, LPVOID);

class ModuleLoadTest : public ::testing::Test {
protected:
    void SetUp() override { layer::Reset(); }
    void TearDown() override {
        EXPECT_EQ(layer::ModuleLoadCount(path.c_str()), 0) << "the module stayed loaded";
        layer::Reset();
    }

    const std::u16string path{ModulePath, ModulePath + sizeof ModulePath - 1};
};

TEST_F(ModuleLoadTest, ALockThatCannotBeInitialisedRefusesTheLoadAndALaterLoadWorks) {
    layer::FailNextLockInitializations(1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED)) << "DllMain answered FALSE to the attach";
    EXPECT_EQ(layer::ModuleLoadCount(path.c_str()), 0);

    // The next load initialises afresh, and the class-table lock it built works.
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    auto getClassObject = ExportAs<GetClassObjectProc>(GetProcAddress(module, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_CROVUVIVAZA, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    factory->Release();
    EXPECT_TRUE(FreeLibrary(module));
}

// Mapped for data, the module has run its static initialisation but heard nothing from the
// loader, so its DllMain can be asked directly.
TEST_F(ModuleLoadTest, WithTheFlagSetDllMainRefusesOnlyTheProcessAttach) {
    layer::FailNextLockInitializations(1);
    HMODULE data = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    auto dllMain = ExportAs<DllMainProc>(GetProcAddress(data, "DllMain"));
    ASSERT_NE(dllMain, nullptr);
    struct Case {
        DWORD reason;
        BOOL answer;
    };
    for (const Case& c : {Case{DLL_PROCESS_ATTACH, FALSE}, Case{DLL_THREAD_ATTACH, TRUE}, Case{DLL_THREAD_DETACH, TRUE},
                          Case{DLL_PROCESS_DETACH, TRUE}})
        EXPECT_EQ(dllMain(data, c.reason, nullptr), c.answer) << c.reason;

    // A load for code while the data load holds the mapping is refused the same way.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    EXPECT_TRUE(FreeLibrary(data));
}

}  // namespace
