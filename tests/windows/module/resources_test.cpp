// The module's resources as the loader finds them: both registration scripts byte for byte as
// their files, the type library as widl built it, and the version information.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/windows/module/module_file.h"

namespace {

struct ScriptCase {
    int id;
    const wchar_t* file;
    // A fixed size besides the file comparison: if script and resource changed together they would
    // still be equal, but no longer this long.
    size_t size;
};

const ScriptCase kScripts[] = {
    {101, APPID_SCRIPT_PATH, 219},
    {111, CLASS_SCRIPT_PATH, 359},
};

}  // namespace

TEST(Resources, RegistrationScriptsAreTheScriptFilesByteForByte) {
    DataModule module(ModulePath());
    ASSERT_NE(nullptr, module.Handle());
    for (const ScriptCase& script : kScripts) {
        SCOPED_TRACE(script.id);
        const std::vector<BYTE> expected = ReadWholeFile(script.file);
        // A missing file reads as empty and stops here, before it could be compared with an
        // equally empty missing resource.
        ASSERT_EQ(script.size, expected.size());
        const std::vector<BYTE> resource = module.Resource(L"REGISTRY", MAKEINTRESOURCEW(script.id));
        EXPECT_EQ(expected, resource);
        // Counted separately from the comparison, since a NUL that was in the script file too
        // would pass as equal.
        EXPECT_EQ(0, std::count(resource.begin(), resource.end(), BYTE(0))) << "no terminating NUL";
    }
}

TEST(Resources, TypeLibraryIsTheOneWidlBuilt) {
    DataModule module(ModulePath());
    ASSERT_NE(nullptr, module.Handle());
    const std::vector<BYTE> expected = ReadWholeFile(TYPELIB_PATH);
    // A missing file and a missing resource both give an empty vector, and those would compare
    // equal below.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, module.Resource(L"TYPELIB", MAKEINTRESOURCEW(1)));
}

TEST(Resources, VersionInformation) {
    const std::wstring path = ModulePath();
    DataModule module(path);
    // RT_VERSION, in US English.
    EXPECT_FALSE(module.Resource(MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1)).empty());

    DWORD ignored = 0;
    // The size is 0 when the file has no version information, which leaves the vector empty for
    // the next check.
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, DWORD(info.size()), info.data()));

    // VerQueryValueW returns pointers into info, here and below. They need no freeing, but info
    // must stay alive and unchanged while they are used.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), length);
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    EXPECT_EQ(0x00010000u, fixed->dwFileVersionMS);
    EXPECT_EQ(0x00000032u, fixed->dwFileVersionLS);
    EXPECT_EQ(0x00010000u, fixed->dwProductVersionMS);
    EXPECT_EQ(0x00000032u, fixed->dwProductVersionLS);
    EXPECT_EQ(0x3Fu, fixed->dwFileFlagsMask);
    EXPECT_EQ(0u, fixed->dwFileFlags);
    EXPECT_EQ(0x4u, fixed->dwFileOS);
    // VFT_DLL, while the 0x4 above is VOS__WINDOWS32.
    EXPECT_EQ(0x2u, fixed->dwFileType);
    EXPECT_EQ(0u, fixed->dwFileSubtype);

    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // Two WORDs, so exactly one pair of language and code page.
    ASSERT_EQ(4u, length);
    EXPECT_EQ(0x0409, translation[0]);
    // Language 0409 and code page 04E4 (1252) form the name of the string block, 040904E4, under
    // which the strings below are looked up. The two must stay in step.
    EXPECT_EQ(0x04E4, translation[1]);

    const struct {
        const wchar_t* name;
        const wchar_t* value;  // null: the maker's own text, any non-empty one
    } strings[] = {
        {L"FileDescription", L"VEDUDUZO.DLL"},
        {L"FileVersion", L"1.0.0.50"},
        {L"InternalName", L"VEDUDUZO.DLL"},
        {L"OriginalFilename", L"VEDUDUZO.DLL"},
        {L"ProductVersion", L"1.0.0.50"},
        {L"CompanyName", nullptr},
        {L"ProductName", nullptr},
        {L"LegalCopyright", nullptr},
    };
    for (const auto& entry : strings) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(entry.name)));
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904E4\\") + entry.name;
        wchar_t* value = nullptr;
        // An absent string fails here, before value could be read as null.
        ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        if (entry.value)
            EXPECT_STREQ(entry.value, value);
        else
            EXPECT_GT(std::wstring(value).size(), 0u);
    }
}
