// The module copied into a folder of its own takes its engine module only from beside itself, else
// from the system folder: never from the program's folder, the current folder or PATH, all of which
// hold a DIRIVAVE.DLL; on this loader, and by the way of one without the search flags.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine_file.h"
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
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        root = MakeFolder(temp, L"engine-search");
        moduleFolder = MakeFolder(root, L"module");
        otherFolder = MakeFolder(root, L"current");
        ASSERT_TRUE(
            CopyFileW((ProgramFolder() + L"VEDUDUZO.DLL").c_str(), (moduleFolder + L"VEDUDUZO.DLL").c_str(), FALSE));
        ASSERT_TRUE(
            CopyFileW((ProgramFolder() + L"DIRIVAVE.DLL").c_str(), (otherFolder + L"DIRIVAVE.DLL").c_str(), FALSE));
        wchar_t path[32767];
        DWORD length = GetEnvironmentVariableW(L"PATH", path, 32767);
        oldPath.assign(path, length);
        SetEnvironmentVariableW(L"PATH", (otherFolder + L";" + oldPath).c_str());
        GetCurrentDirectoryW(MAX_PATH, path);
        oldCurrent = path;
        SetCurrentDirectoryW(otherFolder.c_str());
        ASSERT_EQ(GetModuleHandleW(L"DIRIVAVE.DLL"), nullptr);
    }
    void TearDown() override {
        SetCurrentDirectoryW(oldCurrent.c_str());
        SetEnvironmentVariableW(L"PATH", oldPath.c_str());
        for (const std::wstring& file : {moduleFolder + L"DIRIVAVE.DLL", moduleFolder + L"VEDUDUZO.DLL",
                                         otherFolder + L"DIRIVAVE.DLL", SystemEngine()})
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

    static std::wstring SystemEngine() {
        wchar_t folder[MAX_PATH];
        UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        return std::wstring(folder, length) + L"\\DIRIVAVE.DLL";
    }

    // PATH and the current folder belong to the whole process; the old values are kept here for
    // TearDown to restore.
    std::wstring root, moduleFolder, otherFolder, oldPath, oldCurrent;
};

// The file of a module, compared as the platform compares paths; empty for none.
std::wstring FileOf(HMODULE module) {
    wchar_t file[MAX_PATH];
    return module ? std::wstring(file, GetModuleFileNameW(module, file, MAX_PATH)) : L"";
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Wine's loader takes the search flags, so the way of one without them is taken by telling the
// rule so. The system folder's copy is written for the case and deleted after it.
TEST_F(EngineSearch, WithoutTheSearchFlagsTheEngineComesFromBesideOrTheSystemFolder) {
    EXPECT_TRUE(platform_loader::TakesSearchFlags());
    const std::wstring beside = moduleFolder + L"DIRIVAVE.DLL";
    const std::wstring program = ProgramFolder() + L"DIRIVAVE.DLL";
    struct Case {
        const wchar_t* name;
        bool beside;
        bool inSystemFolder;
        std::wstring expected;
    };
    for (const Case& c : {
             Case{L"beside", true, true, beside},
             Case{L"the system folder's", false, true, SystemEngine()},
             Case{L"none", false, false, L""},
         }) {
        SCOPED_TRACE(c.name);
        DeleteFileW(beside.c_str());
        DeleteFileW(SystemEngine().c_str());
        if (c.beside) {
            ASSERT_TRUE(CopyFileW(program.c_str(), beside.c_str(), FALSE));
        }
        if (c.inSystemFolder) {
            ASSERT_TRUE(CopyFileW(program.c_str(), SystemEngine().c_str(), FALSE));
        }
        for (bool searchFlags : {false, true}) {
            HMODULE engine = LoadEngineFor((moduleFolder + L"VEDUDUZO.DLL").c_str(), searchFlags);
            std::wstring file = FileOf(engine);
            EXPECT_TRUE(SamePath(file, c.expected))
                << "search flags " << searchFlags << ": loaded '" << std::string(file.begin(), file.end()) << "'";
            if (engine) FreeLibrary(engine);
            EXPECT_EQ(GetModuleHandleW(L"DIRIVAVE.DLL"), nullptr);
        }
    }
}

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
