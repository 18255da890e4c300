// Module files: ELF shared objects named like the platform's files, found, counted, attached and
// unmapped as the platform's loader does it.
#include <dlfcn.h>
#include <stdlib.h>

#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "layer_test.h"
#include "platform/module_load.h"
#include "platform/text.h"

namespace {

std::mutex gEventLock;
std::vector<std::pair<int, DWORD>> gEvents;

}  // namespace

// The test modules report each DllMain call here.
extern "C" void ProbeEvent(int copy, DWORD reason) {
    std::lock_guard guard(gEventLock);
    gEvents.emplace_back(copy, reason);
}

namespace {

using Events = std::vector<std::pair<int, DWORD>>;

const std::string kModules = PLATFORM_MODULE_DIR;

std::u16string Wide(const std::string& text) { return platform_text::Utf8ToUtf16(text).value(); }

// Whether the object is mapped in the process at all, whoever loaded it.
bool Mapped(const std::string& path) {
    void* object = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (object) dlclose(object);
    return object != nullptr;
}

template <class Function>
Function* Export(HMODULE module, const char* name) {
    return ExportAs<Function*>(GetProcAddress(module, name));
}

int CopyOf(HMODULE module) {
    auto probeCopy = Export<int()>(module, "ProbeCopy");
    return probeCopy ? probeCopy() : -1;
}

class FileModuleTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        std::lock_guard guard(gEventLock);
        gEvents.clear();
    }
    void TearDown() override {
        unsetenv("MODULE_PATH");
        LayerTest::TearDown();
    }
    Events TakeEvents() {
        std::lock_guard guard(gEventLock);
        return std::exchange(gEvents, {});
    }
};

// Copies of PLATPROBE.DLL and its fellows lie in the executable's directory (1), extra/ (2),
// neighbour/ (3) and env/ (4); which copy a bare name finds shows the search order.
TEST_F(FileModuleTest, BareNamesAreSearchedInThePlatformsOrder) {
    struct Case {
        const char* name;
        bool searchExtra;
        std::string modulePath;  // empty: not set
        bool loadNeighbour;
        int copy;  // 0: not found
    };
    const std::string env = kModules + "/env";
    for (const Case& c : {
             Case{"PLATPROBE.DLL", true, "", false, 1},                 // the executable's directory first
             Case{"SIBLING.DLL", true, "", true, 3},                    // then the loaded modules' directories
             Case{"SIBLING.DLL", true, "", false, 2},                   // then AddModuleSearchDir
             Case{"LATE.DLL", true, env, false, 2},                     // and MODULE_PATH last
             Case{"ENVONLY.DLL", false, "/nowhere::" + env, false, 4},  // every entry of MODULE_PATH
             Case{"ENVONLY.DLL", true, "", false, 0},
         }) {
        SCOPED_TRACE(std::string(c.name) + " expecting copy " + std::to_string(c.copy));
        layer::Reset();
        if (c.searchExtra) layer::AddModuleSearchDir(kModules + "/extra");
        if (c.modulePath.empty())
            unsetenv("MODULE_PATH");
        else
            setenv("MODULE_PATH", c.modulePath.c_str(), 1);
        HMODULE neighbour = c.loadNeighbour ? LoadLibraryW(Wide(kModules + "/neighbour/NEIGHBOUR.DLL").c_str())
                                            : nullptr;
        EXPECT_EQ(c.loadNeighbour, neighbour != nullptr);

        SetLastError(0);
        HMODULE module = LoadLibraryW(Wide(c.name).c_str());
        if (c.copy == 0) {
            EXPECT_EQ(module, nullptr);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
        } else {
            EXPECT_EQ(CopyOf(module), c.copy);
            FreeLibrary(module);
        }
        if (neighbour) FreeLibrary(neighbour);
    }
}

// A bare name for the system folder alone: the layer has none until a test gives one, so no folder
// of the bare-name search is looked at, and only a module already loaded under that name answers.
TEST_F(FileModuleTest, SystemFolderLoadsSearchNoOtherFolder) {
    constexpr DWORD kSafe = LOAD_LIBRARY_SEARCH_SYSTEM32;
    layer::AddModuleSearchDir(kModules + "/extra");
    setenv("MODULE_PATH", (kModules + "/env").c_str(), 1);
    for (const char16_t* name : {u"PLATPROBE.DLL", u"SIBLING.DLL", u"ENVONLY.DLL"}) {
        SCOPED_TRACE(platform_text::Utf16ToUtf8(name).value());
        SetLastError(0);
        EXPECT_EQ(LoadLibraryExW(name, nullptr, kSafe), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    }
    EXPECT_TRUE(TakeEvents().empty());

    HMODULE byPath = LoadLibraryExW(Wide(kModules + "/extra/PLATPROBE.DLL").c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | kSafe);
    ASSERT_NE(byPath, nullptr);
    EXPECT_EQ(CopyOf(byPath), 2);
    HMODULE byName = LoadLibraryExW(u"platprobe.dll", nullptr, kSafe);
    EXPECT_EQ(byName, byPath);
    EXPECT_EQ(layer::ModuleLoadCount(u"PLATPROBE.DLL"), 2);
    FreeLibrary(byName);
    FreeLibrary(byPath);
}

// The system folder a test gives: GetSystemDirectoryW names it, as the platform's answers in size,
// and a bare name for the system folder finds its file there and nowhere else.
TEST_F(FileModuleTest, TheSystemFolderIsTheOneGiven) {
    WCHAR folder[MAX_PATH];
    SetLastError(0);
    EXPECT_EQ(GetSystemDirectoryW(folder, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    const std::string env = kModules + "/env";
    layer::SetSystemFolder(env);
    ASSERT_EQ(GetSystemDirectoryW(folder, MAX_PATH), env.size());
    EXPECT_EQ(std::u16string(folder), Wide(env));
    EXPECT_EQ(GetSystemDirectoryW(folder, UINT(env.size())), env.size() + 1) << "too small: the size it needs";

    HMODULE system = LoadLibraryExW(u"ENVONLY.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    EXPECT_EQ(CopyOf(system), 4);
    FreeLibrary(system);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(u"PLATPROBE.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), nullptr)
        << "the executable's folder is not the system folder";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

// The loader of the older systems: any LOAD_LIBRARY_SEARCH_* flag fails the load, while a full path
// with LOAD_WITH_ALTERED_SEARCH_PATH loads.
TEST_F(FileModuleTest, ALoaderWithoutTheSearchFlagsRefusesThem) {
    const std::u16string path = Wide(kModules + "/extra/PLATPROBE.DLL");
    EXPECT_TRUE(platform_loader::TakesSearchFlags());
    layer::UseLoaderWithoutSearchFlags();
    EXPECT_FALSE(platform_loader::TakesSearchFlags());
    for (DWORD flags :
         {LOAD_LIBRARY_SEARCH_SYSTEM32, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, flags), nullptr) << flags;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    EXPECT_TRUE(TakeEvents().empty());

    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_EQ(CopyOf(module), 2);
    FreeLibrary(module);
    layer::Reset();
    EXPECT_TRUE(platform_loader::TakesSearchFlags()) << "the reset gives the flags back";
}

TEST_F(FileModuleTest, SameFileGivesTheSameHandleAndOneAttach) {
    const std::string path = kModules + "/extra/PLATPROBE.DLL";
    HMODULE byPath = LoadLibraryW(Wide(path).c_str());
    ASSERT_NE(byPath, nullptr);
    layer::AddModuleSearchDir(kModules + "/extra");
    HMODULE again = LoadLibraryW(Wide(kModules + "/extra/../extra/PLATPROBE.DLL").c_str());
    EXPECT_EQ(again, byPath);
    EXPECT_EQ(layer::ModuleLoadCount(u"platprobe.dll"), 2);
    EXPECT_EQ(TakeEvents(), (Events{{2, DLL_PROCESS_ATTACH}}));

    WCHAR name[4096];
    ASSERT_EQ(GetModuleFileNameW(byPath, name, 4096), path.size());
    EXPECT_EQ(std::u16string(name), Wide(path));
    EXPECT_EQ(GetModuleHandleW(Wide(path).c_str()), byPath);

    FreeLibrary(byPath);
    EXPECT_TRUE(Mapped(path));
    EXPECT_TRUE(TakeEvents().empty());
    FreeLibrary(byPath);
    EXPECT_EQ(TakeEvents(), (Events{{2, DLL_PROCESS_DETACH}}));
    EXPECT_EQ(layer::ModuleLoadCount(u"PLATPROBE.DLL"), 0);
    EXPECT_FALSE(Mapped(path));
}

TEST_F(FileModuleTest, RefusedAttachUnmapsTheModuleAndFailsTheLoad) {
    const std::string path = kModules + "/REFUSE.DLL";
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(Wide(path).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(TakeEvents(), (Events{{5, DLL_PROCESS_ATTACH}, {5, DLL_PROCESS_DETACH}}));
    EXPECT_EQ(layer::ModuleLoadCount(u"REFUSE.DLL"), 0);
    EXPECT_FALSE(Mapped(path));
}

// Mapped for its resources: DllMain runs only once a load for code comes, and the last free
// detaches and unmaps it.
TEST_F(FileModuleTest, DataFileLoadRunsNoDllMain) {
    const std::string path = kModules + "/extra/PLATPROBE.DLL";
    HMODULE data = LoadLibraryExW(Wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(Mapped(path));
    EXPECT_NE(GetProcAddress(data, "ProbeCopy"), nullptr);  // how the layer finds resources
    WCHAR name[4096];
    EXPECT_EQ(GetModuleFileNameW(data, name, 4096), path.size());

    EXPECT_EQ(LoadLibraryW(Wide(path).c_str()), data);
    EXPECT_EQ(TakeEvents(), (Events{{2, DLL_PROCESS_ATTACH}}));
    EXPECT_TRUE(FreeLibrary(data));
    EXPECT_TRUE(FreeLibrary(data));
    EXPECT_EQ(TakeEvents(), (Events{{2, DLL_PROCESS_DETACH}}));
    EXPECT_EQ(layer::ModuleLoadCount(u"PLATPROBE.DLL"), 0);
    EXPECT_FALSE(Mapped(path));
}

// A refused attach leaves the loads for data as they were.
TEST_F(FileModuleTest, RefusedAttachKeepsTheDataLoad) {
    const std::string path = kModules + "/REFUSE.DLL";
    HMODULE data = LoadLibraryExW(Wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(LoadLibraryW(Wide(path).c_str()), nullptr);
    EXPECT_EQ(layer::ModuleLoadCount(u"REFUSE.DLL"), 1);
    EXPECT_TRUE(Mapped(path));
    EXPECT_TRUE(FreeLibrary(data));
    EXPECT_EQ(TakeEvents(), (Events{{5, DLL_PROCESS_ATTACH}, {5, DLL_PROCESS_DETACH}}));
    EXPECT_FALSE(Mapped(path));
}

// dlsym would also find what the module's dependencies define; the platform looks at the
// module's own exports only.
TEST_F(FileModuleTest, OnlyTheModulesOwnExportsAreFound) {
    HMODULE module = LoadLibraryW(Wide(kModules + "/extra/PLATPROBE.DLL").c_str());
    EXPECT_NE(GetProcAddress(module, "ProbeCopy"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    FreeLibrary(module);
}

TEST_F(FileModuleTest, HandleFromAnAddressInsideTheModule) {
    HMODULE module = LoadLibraryW(Wide(kModules + "/extra/PLATPROBE.DLL").c_str());
    auto inside = reinterpret_cast<LPCWSTR>(GetProcAddress(module, "ProbeCopy"));
    HMODULE found = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, inside, &found));
    EXPECT_EQ(found, module);
    EXPECT_EQ(layer::ModuleLoadCount(u"PLATPROBE.DLL"), 1);
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, inside, &found));
    EXPECT_EQ(layer::ModuleLoadCount(u"PLATPROBE.DLL"), 2);
    FreeLibrary(found);
    FreeLibrary(module);
    EXPECT_EQ(layer::ModuleLoadCount(u"PLATPROBE.DLL"), 0);
}

// An object that the layer did not load, such as the layer itself, is found but never unloaded.
TEST_F(FileModuleTest, ObjectsTheLayerDidNotLoadArePinned) {
    HMODULE layerModule = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&CoTaskMemAlloc),
                                   &layerModule));
    EXPECT_NE(layerModule, GetModuleHandleW(nullptr));
    WCHAR name[4096];
    ASSERT_GT(GetModuleFileNameW(layerModule, name, 4096), 0u);
    EXPECT_NE(std::u16string(name).find(u"libplatform.so"), std::u16string::npos);
    EXPECT_TRUE(FreeLibrary(layerModule));
    EXPECT_TRUE(FreeLibrary(layerModule));
    EXPECT_GT(GetModuleFileNameW(layerModule, name, 4096), 0u);
}

TEST_F(FileModuleTest, FileThatIsNoModuleFailsTheLoad) {
    char dir[] = "/tmp/platform-junk-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/JUNK.DLL";
    std::ofstream(path) << "not an object file";
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(Wide(path).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), 193u);  // ERROR_BAD_EXE_FORMAT
    EXPECT_EQ(layer::ModuleLoadCount(u"JUNK.DLL"), 0);
    std::remove(path.c_str());
    rmdir(dir);
}

// The thread runs code of the module and gives back the module's last load as its very last
// act: it must never return into the unmapped code.
TEST_F(FileModuleTest, FreeLibraryAndExitThreadFromInsideTheFreedModule) {
    const std::string path = kModules + "/SELFFREE.DLL";
    HMODULE module = LoadLibraryW(Wide(path).c_str());
    ASSERT_NE(module, nullptr);
    auto start = Export<HANDLE(HANDLE)>(module, "StartSelfFreeingThread");
    ASSERT_NE(start, nullptr);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = start(go);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(layer::ModuleLoadCount(u"SELFFREE.DLL"), 2);
    FreeLibrary(module);
    EXPECT_TRUE(Mapped(path));

    SetEvent(go);
    EXPECT_EQ(JoinThread(thread), 7u);
    EXPECT_EQ(layer::ModuleLoadCount(u"SELFFREE.DLL"), 0);
    EXPECT_EQ(TakeEvents(), (Events{{99, DLL_PROCESS_ATTACH}, {99, DLL_PROCESS_DETACH}}));
    EXPECT_FALSE(Mapped(path));
    CloseHandle(go);
}

}  // namespace
