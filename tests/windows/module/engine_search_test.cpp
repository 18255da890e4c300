// The module copied into a folder of its own takes its engine module only from beside itself:
// never from the program's folder, the current folder or PATH, all of which hold a DIRIVAVE.DLL.
#include <gtest/gtest.h>

#include <string>

#include "tests/module_effect.h"
#include "tests/windows/module/module_file.h"

namespace {

// The parent must end in a backslash, as the result does, so calls can be chained. The result of
// the creation is ignored, which lets a folder left by an earlier run be used again.
std::wstring MakeFolder(const std::wstring& parent, const wchar_t* name) {
    std::wstring folder = parent + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

class EngineSearch : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        // The path comes back with a trailing backslash, as MakeFolder needs it.
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        root = MakeFolder(temp, L"engine-search");
        moduleFolder = MakeFolder(root, L"module");
        otherFolder = MakeFolder(root, L"current");
        ASSERT_TRUE(
            CopyFileW((ProgramFolder() + L"VEDUDUZO.DLL").c_str(), (moduleFolder + L"VEDUDUZO.DLL").c_str(), FALSE));
        ASSERT_TRUE(
            CopyFileW((ProgramFolder() + L"DIRIVAVE.DLL").c_str(), (otherFolder + L"DIRIVAVE.DLL").c_str(), FALSE));
        // 32,767 characters is the Windows limit for an environment variable.
        wchar_t path[32767];
        DWORD length = GetEnvironmentVariableW(L"PATH", path, 32767);
        oldPath.assign(path, length);
        // Put at the front, so a search through PATH would meet this copy of the engine first.
        SetEnvironmentVariableW(L"PATH", (otherFolder + L";" + oldPath).c_str());
        GetCurrentDirectoryW(MAX_PATH, path);
        oldCurrent = path;
        SetCurrentDirectoryW(otherFolder.c_str());
        // An engine already loaded would be found by its bare name and reported as the effect's
        // own, so the test may not start with one.
        ASSERT_EQ(GetModuleHandleW(L"DIRIVAVE.DLL"), nullptr);
    }
    void TearDown() override {
        // Comes first, because Windows does not remove a folder that is a process's current
        // directory. Then files go before folders, and the root last. A file that was never copied
        // just makes its deletion fail.
        SetCurrentDirectoryW(oldCurrent.c_str());
        SetEnvironmentVariableW(L"PATH", oldPath.c_str());
        for (const std::wstring& file :
             {moduleFolder + L"DIRIVAVE.DLL", moduleFolder + L"VEDUDUZO.DLL", otherFolder + L"DIRIVAVE.DLL"})
            DeleteFileW(file.c_str());
        for (const std::wstring& folder : {moduleFolder, otherFolder, root}) RemoveDirectoryW(folder.c_str());
    }

    // The file of the engine module loaded while an effect of the copy is initialized; empty when none.
    std::wstring EngineOfAnEffect() {
        HMODULE module = LoadLibraryW((moduleFolder + L"VEDUDUZO.DLL").c_str());
        EXPECT_NE(module, nullptr);
        if (!module) return L"";
        IAudioProcessingObject* apo = CreateInitializedEffect(module, nullptr);
        std::wstring engine;
        // Has to be asked while the effect is alive, since the engine is expected to leave with
        // it.
        if (HMODULE loaded = GetModuleHandleW(L"DIRIVAVE.DLL")) {
            wchar_t file[MAX_PATH];
            engine.assign(file, GetModuleFileNameW(loaded, file, MAX_PATH));
        }
        // The effect's code lies in the module, so it is released before the module is freed.
        if (apo) apo->Release();
        FreeLibrary(module);
        return engine;
    }

    // PATH and the current folder belong to the whole process; the old values are kept here for
    // TearDown to restore.
    std::wstring root, moduleFolder, otherFolder, oldPath, oldCurrent;
};

TEST_F(EngineSearch, TheEngineComesOnlyFromBesideTheModule) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // The first round has no engine beside the module, only the decoys elsewhere. The second adds
    // one and expects exactly that file.
    EXPECT_EQ(EngineOfAnEffect(), L"") << "an engine from outside the module's folder was loaded";

    ASSERT_TRUE(
        CopyFileW((ProgramFolder() + L"DIRIVAVE.DLL").c_str(), (moduleFolder + L"DIRIVAVE.DLL").c_str(), FALSE));
    std::wstring engine = EngineOfAnEffect();
    // Compares without regard to case, because the loader may report a path in other letter case.
    // A length of -1 means null-terminated.
    EXPECT_EQ(CompareStringOrdinal(engine.c_str(), -1, (moduleFolder + L"DIRIVAVE.DLL").c_str(), -1, TRUE), CSTR_EQUAL);
    EXPECT_EQ(GetModuleHandleW(L"DIRIVAVE.DLL"), nullptr) << "the engine outlived its effect";
    CoUninitialize();
}

}  // namespace
