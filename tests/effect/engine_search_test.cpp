// The built module, copied into a folder of its own: the engine module is taken only from beside
// it, else from the system folder, never from where a bare name would be looked for (the
// executable's folder, the search path, the current folder), all of which hold a DIRIVAVE.DLL
// here; on a loader with the search flags and on one without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/controls.h"
#include "tests/module_effect.h"
#include "tests/test_files.h"

namespace {

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class EngineSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer::Reset();
        std::filesystem::create_directory(moduleFolder.path() / "module");
        std::filesystem::copy_file(VEDUDUZO_PATH, moduleFolder / "module/VEDUDUZO.DLL");
        std::filesystem::copy_file(DIRIVAVE_PATH, searchFolder / "DIRIVAVE.DLL");
        ASSERT_TRUE(
            std::filesystem::exists(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "DIRIVAVE.DLL"));
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(searchFolder.path());
    }
    void TearDown() override {
        std::filesystem::current_path(previousFolder);
        layer::Reset();
    }

    // The loads of each place's DIRIVAVE.DLL while an effect of the copied module is initialized.
    struct EngineLoads {
        int beside;
        int system;
        int any;  // of every file of that name
    };
    EngineLoads EngineLoadsOfAnEffect() {
        HMODULE module = LoadLibraryW(Utf16(moduleFolder / "module/VEDUDUZO.DLL").c_str());
        EXPECT_NE(module, nullptr);
        if (!module) return {-1, -1, -1};
        IAudioProcessingObject* apo = CreateInitializedEffect(module, nullptr);
        EngineLoads loads{layer::ModuleLoadCount(Utf16(moduleFolder / "module/DIRIVAVE.DLL").c_str()),
                          layer::ModuleLoadCount(Utf16(systemFolder / "DIRIVAVE.DLL").c_str()),
                          layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL"))};
        if (apo) apo->Release();
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_EQ(layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL")), 0) << "the engine outlived its effect";
        return loads;
    }

    TempFolder moduleFolder;
    TempFolder searchFolder;
    TempFolder systemFolder;
    std::filesystem::path previousFolder;
};

TEST_F(EngineSearchTest, TheEngineComesOnlyFromBesideTheModuleOrTheSystemFolder) {
    struct Case {
        const char* name;
        bool searchFlags;
        bool beside;
        bool inSystemFolder;
        int besideLoads;
        int systemLoads;
    };
    for (const Case& c : {
             Case{"with the search flags, beside", true, true, true, 1, 0},
             Case{"with the search flags, the system folder's", true, false, true, 0, 1},
             Case{"with the search flags, none", true, false, false, 0, 0},
             Case{"without the search flags, beside", false, true, true, 1, 0},
             Case{"without the search flags, the system folder's", false, false, true, 0, 1},
             Case{"without the search flags, none", false, false, false, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        layer::Reset();
        layer::AddModuleSearchDir(searchFolder.path().string());
        layer::SetSystemFolder(systemFolder.path().string());
        if (!c.searchFlags) layer::UseLoaderWithoutSearchFlags();
        std::filesystem::remove(moduleFolder / "module/DIRIVAVE.DLL");
        std::filesystem::remove(systemFolder / "DIRIVAVE.DLL");
        if (c.beside) std::filesystem::copy_file(DIRIVAVE_PATH, moduleFolder / "module/DIRIVAVE.DLL");
        if (c.inSystemFolder) std::filesystem::copy_file(DIRIVAVE_PATH, systemFolder / "DIRIVAVE.DLL");

        EngineLoads loads = EngineLoadsOfAnEffect();
        EXPECT_EQ(loads.beside, c.besideLoads);
        EXPECT_EQ(loads.system, c.systemLoads);
        EXPECT_EQ(loads.any, c.besideLoads + c.systemLoads) << "an engine from elsewhere was loaded";
    }
}

}  // namespace
