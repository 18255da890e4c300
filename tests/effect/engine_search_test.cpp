// The built module, copied into a folder of its own: the engine module is taken only from beside
// it, never from where a bare name would be looked for (the executable's folder, the search path,
// the current folder), all of which hold a DIRIVAVE.DLL here.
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
        layer::AddModuleSearchDir(searchFolder.path().string());
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(searchFolder.path());
    }
    void TearDown() override {
        std::filesystem::current_path(previousFolder);
        layer::Reset();
    }

    // Loads of DIRIVAVE.DLL while an effect of the copied module is initialized.
    int EngineLoadsOfAnEffect() {
        HMODULE module = LoadLibraryW(Utf16(moduleFolder / "module/VEDUDUZO.DLL").c_str());
        EXPECT_NE(module, nullptr);
        if (!module) return -1;
        IAudioProcessingObject* apo = CreateInitializedEffect(module, nullptr);
        int loads = layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL"));
        if (apo) apo->Release();
        EXPECT_TRUE(FreeLibrary(module));
        return loads;
    }

    TempFolder moduleFolder;
    TempFolder searchFolder;
    std::filesystem::path previousFolder;
};

TEST_F(EngineSearchTest, TheEngineComesOnlyFromBesideTheModule) {
    EXPECT_EQ(EngineLoadsOfAnEffect(), 0) << "an engine from outside the module's folder was loaded";

    std::filesystem::copy_file(DIRIVAVE_PATH, moduleFolder / "module/DIRIVAVE.DLL");
    EXPECT_EQ(EngineLoadsOfAnEffect(), 1);
    EXPECT_EQ(layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL")), 0) << "the engine outlived its effect";
}

}  // namespace
