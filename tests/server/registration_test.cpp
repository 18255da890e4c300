// DllRegisterServer and DllUnregisterServer in their steps, over the module's own tables, with
// the module given to the layer as an in-process module whose name is its path.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/controls.h"
#include "platform/locale_controls.h"
#include "platform/module_file_controls.h"
#include "platform/registry_controls.h"
#include "platform/resource_table.h"
#include "platform/text.h"
#include "platform/typelib.h"
#include "server/module_state.h"
#include "server/module_typelib.h"
#include "server/server_module.h"
#include "tests/server/file_name_failures.h"

// Calls RegisterServer and UnregisterServer inside the test process, with Load deciding which path
// and resources the module appears to have. Registration writes the APO record, then the AppID
// script, the class script and the type library; a failure at any step takes the APO record away
// again but leaves the finished later steps. Removal goes through the class script, the type
// library and the APO record, and stops at the first failure. The tests make single registry
// operations or file name lookups fail and compare what is left with expected dump text.
extern "C" const layer::ResourceTable LayerResourceTable;

namespace {

const char16_t DefaultPath[] = u"/opt/vedu/VEDUDUZO.DLL";
const char16_t RecordKey[] =
    u"HKEY_CLASSES_ROOT\\AudioEngine\\AudioProcessingObjects\\{8984125E-45EA-406B-AADF-465D26051E67}";
const char16_t ClassKey[] = u"HKEY_CLASSES_ROOT\\CLSID\\{8984125E-45EA-406b-AADF-465D26051E67}";
const char16_t LibraryKey[] = u"HKEY_CLASSES_ROOT\\TypeLib\\{F17DBB9D-155D-46C6-9F53-192F9D36779F}";

std::string Utf8(const std::u16string& s) { return platform_text::Utf16ToUtf8(s).value(); }
// Builds a text value as the dump prints it, with its size in bytes and terminator: "Both" gives
// REG_SZ(10). The size is right for ASCII text only, where one byte stands for one UTF-16 unit.
std::string Sz(const std::string& text) {
    return "REG_SZ(" + std::to_string(2 * text.size() + 2) + ") \"" + text + "\"";
}

std::string AppIdEntries() {
    return "HKEY_CLASSES_ROOT\\AppID\n"
           "HKEY_CLASSES_ROOT\\AppID\\ZUVODOZA.DLL\n"
           "  AppID = " +
           Sz("{8731CA79-7E66-4a4d-8002-5B1749AE2EA5}") +
           "\n"
           "HKEY_CLASSES_ROOT\\AppID\\{8731CA79-7E66-4a4d-8002-5B1749AE2EA5}\n"
           "  @ = " +
           Sz("ZUVODOZA") + "\n";
}
// The class key is spelled as the script spells it, because the dump shows the stored spelling.
std::string ClassEntries(const std::string& path) {
    return "HKEY_CLASSES_ROOT\\CLSID\n" + Utf8(ClassKey) + "\n  @ = " + Sz("ROVUVIVAZA Class") + "\n" + Utf8(ClassKey) +
           "\\InprocServer32\n  @ = " + Sz(path) + "\n  ThreadingModel = " + Sz("Both") + "\n";
}
// The lines follow the order in which keys enumerate. The library key and the 409 key carry no
// value of their own, so each is a bare line.
std::string TypeLibEntries(const std::string& path, const std::string& helpDir) {
    std::string version = Utf8(LibraryKey) + "\\1.0";
    return "HKEY_CLASSES_ROOT\\TypeLib\n" + Utf8(LibraryKey) + "\n" + version + "\n  @ = " + Sz("VEDUDUZODlllib") +
           "\n" + version + "\\409\n" + version + "\\409\\win32\n  @ = " + Sz(path) + "\n" + version +
           "\\FLAGS\n  @ = " + Sz("8") + "\n" + version + "\\HELPDIR\n  @ = " + Sz(helpDir) + "\n";
}
// Neither a failed registration nor a removal takes these parent keys away, so they appear in
// nearly every expected dump.
const std::string ApoParent =
    "HKEY_CLASSES_ROOT\\AudioEngine\nHKEY_CLASSES_ROOT\\AudioEngine\\AudioProcessingObjects\n";

// The fixture keeps one in-process module at a time, and modulePath names it.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer::Reset();
        Load(DefaultPath);
    }
    void TearDown() override {
        layer::RemoveInProcessModule(modulePath.c_str());
        EXPECT_EQ(layer::OpenRegistryKeys(), 0) << "a key was left open";
    }
    // Takes out the previous module first; on the first call there is none and modulePath is
    // empty. SetModuleInstance then makes the new handle the one the server code works with. A
    // test that needs other resources passes its own table.
    void Load(const std::u16string& path, const layer::ResourceTable* resources = &LayerResourceTable) {
        if (!modulePath.empty()) layer::RemoveInProcessModule(modulePath.c_str());
        modulePath = path;
        HMODULE module = layer::AddInProcessModule(
            path.c_str(), {{"LayerResourceTable", const_cast<layer::ResourceTable*>(resources)}});
        SetModuleInstance(module);
    }
    static std::string Dump() { return layer::DumpRegistry(u"HKEY_CLASSES_ROOT"); }
    // The dump of a key that does not exist is empty.
    static bool HasRecord() { return !layer::DumpRegistry(RecordKey).empty(); }
    // Gives the full dump after a successful registration. The APO record's lines are read back
    // from the registry, so a comparison fixes everything around them, and HasRecord tells whether
    // they are there. The help directory is the path up to and including its last slash:
    // "/opt/vedu/VEDUDUZO.DLL" gives "/opt/vedu/".
    std::string Registered() {
        std::string path = Utf8(modulePath);
        return "HKEY_CLASSES_ROOT\n" + AppIdEntries() + ApoParent + layer::DumpRegistry(RecordKey) +
               ClassEntries(path) + TypeLibEntries(path, path.substr(0, path.rfind('/') + 1));
    }

    std::u16string modulePath;
};

TEST_F(RegistrationTest, RegistersEveryEntryAndRegistersAgainTheSame) {
    ASSERT_EQ(RegisterServer(ModuleTables()), S_OK);
    EXPECT_TRUE(HasRecord());
    EXPECT_EQ(Dump(), Registered());
    // The second run meets every key of the first one and may neither fail nor add anything.
    ASSERT_EQ(RegisterServer(ModuleTables()), S_OK);
    EXPECT_EQ(Dump(), Registered());
}

TEST_F(RegistrationTest, UnregistrationLeavesTheAppIdEntriesAndTheParentKeys) {
    ASSERT_EQ(RegisterServer(ModuleTables()), S_OK);
    ASSERT_EQ(UnregisterServer(ModuleTables()), S_OK);
    EXPECT_EQ(Dump(), "HKEY_CLASSES_ROOT\n" + AppIdEntries() + ApoParent +
                          "HKEY_CLASSES_ROOT\\CLSID\nHKEY_CLASSES_ROOT\\TypeLib\n");
    // A second removal finds the type library gone, as the platform reports it.
    EXPECT_EQ(UnregisterServer(ModuleTables()), TYPE_E_REGISTRYACCESS);
}

// A class key that has to stay is no failure: the removal goes on and returns S_OK, with only
// InprocServer32 gone from the class.
TEST_F(RegistrationTest, AForeignSubkeyKeepsTheClassKeyWithItsDefault) {
    ASSERT_EQ(RegisterServer(ModuleTables()), S_OK);
    HKEY foreign = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{8984125E-45EA-406b-AADF-465D26051E67}\\Foreign", 0, nullptr,
                              0, KEY_WRITE, nullptr, &foreign, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(foreign);
    ASSERT_EQ(UnregisterServer(ModuleTables()), S_OK);
    EXPECT_EQ(layer::DumpRegistry(ClassKey),
              Utf8(ClassKey) + "\n  @ = " + Sz("ROVUVIVAZA Class") + "\n" + Utf8(ClassKey) + "\\Foreign\n");
}

TEST_F(RegistrationTest, ModulePathsReachTheRegistryAsTheyAre) {
    // The quote in the first path has a meaning in script text, yet has to arrive in the registry
    // as a single one. The others mark the limit: 259 characters are the longest path accepted,
    // and one more fails.
    struct Case {
        std::u16string path;
        HRESULT expected;
    } cases[] = {
        {u"/opt/it's/VEDUDUZO.DLL", S_OK},
        {u"/" + std::u16string(245, u'd') + u"/VEDUDUZO.DLL", S_OK},                 // 259 characters
        {u"/" + std::u16string(246, u'd') + u"/VEDUDUZO.DLL", HRESULT(0x8007007A)},  // 260
        {u"/" + std::u16string(400, u'd') + u"/VEDUDUZO.DLL", HRESULT(0x8007007A)},
    };
    for (const Case& c : cases) {
        // The long paths are cut to 40 characters to keep failure messages readable.
        SCOPED_TRACE(Utf8(c.path).substr(0, 40));
        layer::ResetRegistry();
        Load(c.path);
        ASSERT_EQ(RegisterServer(ModuleTables()), c.expected);
        if (c.expected == S_OK)
            EXPECT_EQ(Dump(), Registered());
        else  // failed at the first script: the APO record written before is removed again
            EXPECT_EQ(Dump(), "HKEY_CLASSES_ROOT\n" + ApoParent);
    }
}

TEST_F(RegistrationTest, AModuleWithoutAFileNameFailsWithTheLastError) {
    // The layer never gave out this handle, so the file name lookup finds no module. The APO
    // record was written before the name was needed and is undone, which leaves its parent keys.
    SetModuleInstance(reinterpret_cast<HMODULE>(0x4321));
    EXPECT_EQ(RegisterServer(ModuleTables()), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(Dump(), "HKEY_CLASSES_ROOT\n" + ApoParent);
}

// Registration stops at the AppID script first, so the type-library steps are asked directly.
TEST_F(RegistrationTest, WithoutTheModuleFileNameTheTypeLibraryStepsFailWithTheLastError) {
    for (const FileNameFailure& c : FileNameFailures) {
        SCOPED_TRACE(c.error);
        layer::ResetRegistry();
        // The failure is used up by one lookup, so the next registration succeeds and gives the
        // removal something to leave behind.
        layer::FailNextModuleFileName(ModuleInstance(), c.error);
        EXPECT_EQ(RegisterModuleTypeLib(ModuleInstance()), c.expected);
        EXPECT_EQ(layer::DumpRegistry(LibraryKey), "");

        ASSERT_EQ(RegisterModuleTypeLib(ModuleInstance()), S_OK);
        layer::FailNextModuleFileName(ModuleInstance(), c.error);
        EXPECT_EQ(UnregisterModuleTypeLib(ModuleInstance()), c.expected);
        EXPECT_NE(layer::DumpRegistry(LibraryKey), "");
    }
}

TEST_F(RegistrationTest, TheTypeLibraryFallsBackToTheTlbFile) {
    const std::string dir = ::testing::TempDir() + "tlb_fallback";
    // A file left by an earlier run would make the first registration succeed.
    std::remove((dir + "/VEDUDUZO.tlb").c_str());
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    // Without the TYPELIB resource, and without the file first.
    const layer::ResourceTable scriptsOnly = {LayerResourceTable.entries, 2};
    std::u16string path(dir.begin(), dir.end());
    Load(path + u"/VEDUDUZO.DLL", &scriptsOnly);
    EXPECT_EQ(RegisterServer(ModuleTables()), TYPE_E_CANTLOADLIBRARY);
    EXPECT_FALSE(HasRecord());

    layer::TypeLibImage image = *static_cast<const layer::TypeLibImage*>(LayerResourceTable.entries[2].data);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the registration reads it.
    std::ofstream(dir + "/VEDUDUZO.tlb", std::ios::binary).write(reinterpret_cast<const char*>(&image), sizeof image);
    ASSERT_EQ(RegisterServer(ModuleTables()), S_OK);
    // The registered path is that of the file the library came from, not that of the module.
    EXPECT_NE(layer::DumpRegistry((std::u16string(LibraryKey) + u"\\1.0\\409\\win32").c_str())
                  .find(Sz(dir + "/VEDUDUZO.tlb")),
              std::string::npos);
    ASSERT_EQ(UnregisterServer(ModuleTables()), S_OK);
    EXPECT_EQ(layer::DumpRegistry(LibraryKey), "");
}

TEST_F(RegistrationTest, OnlyTheComStepsRunUnderTheSystemLocale) {
    SetThreadLocale(0x0407);
    // Empties the record of calls, which would otherwise begin with the one just made by the test.
    layer::TakeThreadLocaleCalls();
    ASSERT_EQ(RegisterServer(ModuleTables()), S_OK);
    // Exactly two calls: one to the system locale before the COM steps and one back to the
    // caller's.
    EXPECT_EQ(layer::TakeThreadLocaleCalls(), (std::vector<LCID>{LOCALE_SYSTEM_DEFAULT, 0x0407}));
    EXPECT_EQ(GetThreadLocale(), 0x0407u);

    // A failing step restores the locale all the same; an APO record failure never switches it.
    layer::FailRegistry(layer::RegOp::SetValue, ClassKey, ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegisterServer(ModuleTables()), HRESULT(0x80070005));
    EXPECT_EQ(layer::TakeThreadLocaleCalls(), (std::vector<LCID>{LOCALE_SYSTEM_DEFAULT, 0x0407}));
    // The APO record comes before the switch, so its failure leaves no call to restore.
    layer::FailRegistry(layer::RegOp::SetValue, RecordKey, ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegisterServer(ModuleTables()), HRESULT(0x80070005));
    EXPECT_TRUE(layer::TakeThreadLocaleCalls().empty());
    SetThreadLocale(0x0409);
}

TEST_F(RegistrationTest, EachRegistrationFailureLeavesWhatItShould) {
    const std::u16string tlb = std::u16string(LibraryKey) + u"\\1.0";
    const std::string path = Utf8(DefaultPath);
    struct Case {
        const char* what;
        layer::RegOp op;
        std::u16string key;
        const char16_t* value;
        // The whole dump expected after the failure. Scripts and library are not undone by a later
        // failure: when the type library fails, the AppID and class entries both stay.
        std::string left;
    } cases[] = {
        // The failing record itself goes too, not only the records of earlier entries.
        {"APO record", layer::RegOp::SetValue, RecordKey, u"Flags", "HKEY_CLASSES_ROOT\n" + ApoParent},
        {"AppID script", layer::RegOp::SetValue, u"HKEY_CLASSES_ROOT\\AppID\\ZUVODOZA.DLL", u"AppID",
         "HKEY_CLASSES_ROOT\nHKEY_CLASSES_ROOT\\AppID\n" + ApoParent},
        {"class script", layer::RegOp::CreateKey, std::u16string(ClassKey) + u"\\InprocServer32", nullptr,
         "HKEY_CLASSES_ROOT\n" + AppIdEntries() + ApoParent + "HKEY_CLASSES_ROOT\\CLSID\n"},
        {"type library", layer::RegOp::CreateKey, tlb, nullptr,
         "HKEY_CLASSES_ROOT\n" + AppIdEntries() + ApoParent + ClassEntries(path)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer::ResetRegistry();
        layer::FailRegistry(c.op, c.key.c_str(), ERROR_ACCESS_DENIED, c.value);
        // The type library step reports its own code for the refused access. The class script case
        // also fails in CreateKey, so the key has to be compared as well.
        HRESULT expected = c.op == layer::RegOp::CreateKey && c.key == tlb ? TYPE_E_REGISTRYACCESS
                                                                           : HRESULT(0x80070005);
        EXPECT_EQ(RegisterServer(ModuleTables()), expected);
        EXPECT_EQ(Dump(), c.left);
    }
}

TEST_F(RegistrationTest, EachUnregistrationFailureStopsWhereItShould) {
    const std::u16string tlb = std::u16string(LibraryKey) + u"\\1.0";
    struct Case {
        const char* what;
        layer::RegOp op;
        std::u16string key;
        const char16_t* value;
        HRESULT expected;
        // Read together, the flags show the order of removal: a step that fails leaves its own
        // entries and those of the steps after it, and what went before is not put back.
        bool bClassLeft, bLibraryLeft, bRecordLeft;
    } cases[] = {
        {"class script", layer::RegOp::DeleteValue, std::u16string(ClassKey) + u"\\InprocServer32", u"ThreadingModel",
         HRESULT(0x80070005), true, true, true},
        {"type library", layer::RegOp::OpenKey, tlb, nullptr, TYPE_E_REGISTRYACCESS, false, true, true},
        {"APO record", layer::RegOp::DeleteKey, RecordKey, nullptr, HRESULT(0x80070005), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer::ResetRegistry();
        ASSERT_EQ(RegisterServer(ModuleTables()), S_OK);
        // Set only after the registration, which has to succeed first.
        layer::FailRegistry(c.op, c.key.c_str(), ERROR_ACCESS_DENIED, c.value);
        EXPECT_EQ(UnregisterServer(ModuleTables()), c.expected);
        EXPECT_EQ(!layer::DumpRegistry((std::u16string(ClassKey) + u"\\InprocServer32").c_str()).empty(), c.bClassLeft);
        EXPECT_EQ(!layer::DumpRegistry(tlb.c_str()).empty(), c.bLibraryLeft);
        EXPECT_EQ(HasRecord(), c.bRecordLeft);
    }
    // With an empty registry the class script has nothing to remove and passes, so the error comes
    // from the type library.
    layer::ResetRegistry();
    EXPECT_EQ(UnregisterServer(ModuleTables()), TYPE_E_REGISTRYACCESS) << "nothing registered";
}

}  // namespace
