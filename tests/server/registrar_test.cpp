// The registrar over the stand-in registry: the module's two scripts in both modes, the undo of a
// failed block, replacements, and malformed text refused without a write.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/module_ids.h"
#include "platform/registry_controls.h"
#include "server/registrar.h"

namespace {

// Runs script text through RunRegistrarScript and compares the whole registry, dumped as text,
// with what is expected. The two real scripts are read as raw bytes, each widened to one char16_t,
// so their line ends and lengths survive; a file that cannot be opened gives an empty string,
// which the size test catches. The fixture's Run supplies the replacements and the mode, true to
// write and false to remove. Every test starts with an empty registry and has to close the keys it
// opens.
std::u16string ReadScript(const char* name) {
    std::ifstream file(std::string(SERVER_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return std::u16string(bytes.begin(), bytes.end());
}

const char16_t ClassKey[] = u"HKEY_CLASSES_ROOT\\CLSID\\{8984125E-45EA-406b-AADF-465D26051E67}";

// The number after REG_SZ is the size in bytes with the terminator: "ROVUVIVAZA Class" has 16
// characters, so 2 * 16 + 2 = 34.
const std::string ClassEntries =
    "HKEY_CLASSES_ROOT\\CLSID\n"
    "HKEY_CLASSES_ROOT\\CLSID\\{8984125E-45EA-406b-AADF-465D26051E67}\n"
    "  @ = REG_SZ(34) \"ROVUVIVAZA Class\"\n"
    "HKEY_CLASSES_ROOT\\CLSID\\{8984125E-45EA-406b-AADF-465D26051E67}\\InprocServer32\n"
    "  @ = REG_SZ(44) \"/opt/lib/VEDUDUZO.DLL\"\n"
    "  ThreadingModel = REG_SZ(10) \"Both\"\n";

// Keys enumerate by their upper-case names, so '{' comes after the letters.
const std::string AppIdEntries =
    "HKEY_CLASSES_ROOT\\AppID\n"
    "HKEY_CLASSES_ROOT\\AppID\\ZUVODOZA.DLL\n"
    "  AppID = REG_SZ(78) \"{8731CA79-7E66-4a4d-8002-5B1749AE2EA5}\"\n"
    "HKEY_CLASSES_ROOT\\AppID\\{8731CA79-7E66-4a4d-8002-5B1749AE2EA5}\n"
    "  @ = REG_SZ(18) \"ZUVODOZA\"\n";

class RegistrarTest : public ::testing::Test {
protected:
    void SetUp() override { layer::ResetRegistry(); }
    void TearDown() override { EXPECT_EQ(layer::OpenRegistryKeys(), 0) << "a key was left open"; }

    // Both module names get the same text, and the count passed on has to match the array. Tests
    // pass another path only where its spelling matters.
    HRESULT Run(const std::u16string& script, bool bRegister, const char16_t* module = u"/opt/lib/VEDUDUZO.DLL") {
        const RegistrarReplacement replacements[] = {
            {u"APPID", kAppIdText}, {u"Module", module}, {u"Module_Raw", module}};
        return RunRegistrarScript(script.data(), script.size(), replacements, 3, bRegister);
    }
    static std::string Dump() { return layer::DumpRegistry(u"HKEY_CLASSES_ROOT"); }
    // Creates the key with any missing parents and closes it again, so the check in TearDown still
    // holds. The value is "x" with its terminator, 4 bytes.
    static void AddKey(const char16_t* path, const char16_t* valueName = nullptr) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (valueName) RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4);
        RegCloseKey(key);
    }

    const std::u16string appIdScript = ReadScript("appid.rgs");
    const std::u16string classScript = ReadScript("effect_class.rgs");
};

// The sizes and the final "\r\n" would change if the line ends of the scripts were converted.
TEST_F(RegistrarTest, ScriptsAreStoredByteForByte) {
    EXPECT_EQ(appIdScript.size(), 219u);
    EXPECT_EQ(classScript.size(), 359u);
    EXPECT_EQ(classScript.substr(classScript.size() - 3), u"}\r\n");
}

TEST_F(RegistrarTest, RegistersBothScripts) {
    ASSERT_EQ(Run(appIdScript, true), S_OK);
    ASSERT_EQ(Run(classScript, true), S_OK);
    EXPECT_EQ(Dump(), "HKEY_CLASSES_ROOT\n" + AppIdEntries + ClassEntries);
    // Registering again changes nothing.
    ASSERT_EQ(Run(appIdScript, true), S_OK);
    ASSERT_EQ(Run(classScript, true), S_OK);
    EXPECT_EQ(Dump(), "HKEY_CLASSES_ROOT\n" + AppIdEntries + ClassEntries);
}

// The old key is spelled in lower case. A key keeps its first spelling, so finding the script's
// spelling afterwards proves that the key was deleted and created anew, not merely emptied.
TEST_F(RegistrarTest, ForceRemoveStartsTheClassKeyAfresh) {
    AddKey(u"CLSID\\{8984125e-45ea-406b-aadf-465d26051e67}\\Extra\\Deeper", u"old");
    AddKey(u"CLSID\\{8984125e-45ea-406b-aadf-465d26051e67}", u"AppID");
    AddKey(u"CLSID\\Other");
    ASSERT_EQ(Run(classScript, true), S_OK);
    // The dump starts at the class key, so the first expected line, the parent CLSID key, is cut
    // off.
    EXPECT_EQ(layer::DumpRegistry(ClassKey), ClassEntries.substr(ClassEntries.find('\n') + 1));
    EXPECT_NE(layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\CLSID\\Other"), "");
}

TEST_F(RegistrarTest, RemovalKeepsNoRemoveKeysAndKeysWithForeignSubkeys) {
    ASSERT_EQ(Run(appIdScript, true), S_OK);
    ASSERT_EQ(Run(classScript, true), S_OK);
    // The script does not know this subkey. It keeps the class key and its default value in place,
    // while InprocServer32 still goes.
    AddKey(u"CLSID\\{8984125E-45EA-406b-AADF-465D26051E67}\\Foreign");
    ASSERT_EQ(Run(classScript, false), S_OK);
    EXPECT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\CLSID"),
              "HKEY_CLASSES_ROOT\\CLSID\n"
              "HKEY_CLASSES_ROOT\\CLSID\\{8984125E-45EA-406b-AADF-465D26051E67}\n"
              "  @ = REG_SZ(34) \"ROVUVIVAZA Class\"\n"
              "HKEY_CLASSES_ROOT\\CLSID\\{8984125E-45EA-406b-AADF-465D26051E67}\\Foreign\n");

    ASSERT_EQ(Run(appIdScript, false), S_OK);
    EXPECT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\AppID"), "HKEY_CLASSES_ROOT\\AppID\n");
    // What is missing already is skipped.
    ASSERT_EQ(Run(appIdScript, false), S_OK);
    ASSERT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\AppID"), "HKEY_CLASSES_ROOT\\AppID\n");
}

// The AppID value goes by name although its key has to stay for the sake of Sub; the value the
// script does not name is left alone.
TEST_F(RegistrarTest, RemovalDeletesOnlyTheNamedValues) {
    ASSERT_EQ(Run(appIdScript, true), S_OK);
    AddKey(u"AppID\\ZUVODOZA.DLL", u"Mine");
    AddKey(u"AppID\\ZUVODOZA.DLL\\Sub");
    ASSERT_EQ(Run(appIdScript, false), S_OK);
    EXPECT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\AppID"),
              "HKEY_CLASSES_ROOT\\AppID\n"
              "HKEY_CLASSES_ROOT\\AppID\\ZUVODOZA.DLL\n"
              "  Mine = REG_SZ(4) \"x\"\n"
              "HKEY_CLASSES_ROOT\\AppID\\ZUVODOZA.DLL\\Sub\n");
}

// The path is handed over with its quote doubled, as quoted script text needs it. It is stored as
// "/opt/it's/V.DLL", 15 characters and so 32 bytes.
TEST_F(RegistrarTest, QuotesInTheModulePathReachTheRegistrySingle) {
    ASSERT_EQ(Run(classScript, true, u"/opt/it''s/V.DLL"), S_OK);
    EXPECT_NE(layer::DumpRegistry(ClassKey).find("@ = REG_SZ(32) \"/opt/it's/V.DLL\""), std::string::npos);
}

TEST_F(RegistrarTest, AFailedRootBlockIsUndone) {
    // A null value stands for a failure that concerns the key itself.
    struct Case {
        const char* what;
        layer::RegOp op;
        const char16_t* key;
        const char16_t* value;
        bool bClassScript;
    } cases[] = {
        {"threading model", layer::RegOp::SetValue,
         u"HKEY_CLASSES_ROOT\\CLSID\\{8984125E-45EA-406B-AADF-465D26051E67}\\InprocServer32", u"ThreadingModel", true},
        {"inproc key", layer::RegOp::CreateKey,
         u"HKEY_CLASSES_ROOT\\CLSID\\{8984125E-45EA-406B-AADF-465D26051E67}\\InprocServer32", nullptr, true},
        {"AppID value", layer::RegOp::SetValue, u"HKEY_CLASSES_ROOT\\AppID\\ZUVODOZA.DLL", u"AppID", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer::ResetRegistry();
        // These keys were there before the script ran, so the undo has to leave them and their
        // parents. Having both in every case lets one expected dump serve all three.
        AddKey(u"CLSID\\Other");
        AddKey(u"AppID\\Other");
        layer::FailRegistry(c.op, c.key, ERROR_ACCESS_DENIED, c.value);
        EXPECT_EQ(Run(c.bClassScript ? classScript : appIdScript, true), HRESULT(0x80070005));
        EXPECT_EQ(Dump(),
                  "HKEY_CLASSES_ROOT\nHKEY_CLASSES_ROOT\\AppID\nHKEY_CLASSES_ROOT\\AppID\\Other\n"
                  "HKEY_CLASSES_ROOT\\CLSID\nHKEY_CLASSES_ROOT\\CLSID\\Other\n");
    }
}

// The replacement ends in a percent sign on purpose: inserted text is not searched for names
// again, or "%+Value%" would be taken for one. A doubled percent sign in the script stands for a
// single one.
TEST_F(RegistrarTest, ReplacementsMatchWithoutCase) {
    const RegistrarReplacement replacements[] = {{u"Name", u"Value%"}};
    std::u16string script = u"HKCR { 'K%%' = s '%NAME%+%name%' }";
    ASSERT_EQ(RunRegistrarScript(script.data(), script.size(), replacements, 1, true), S_OK);
    EXPECT_EQ(Dump(), "HKEY_CLASSES_ROOT\nHKEY_CLASSES_ROOT\\K%\n  @ = REG_SZ(28) \"Value%+Value%\"\n");
}

TEST_F(RegistrarTest, MalformedScriptsAreRefusedWithoutAWrite) {
    // Most of these begin with a well-formed part. The third has a complete key before its surplus
    // brace, and still no key may appear.
    const char16_t* scripts[] = {
        u"HKCR { Key = s 'unterminated }",
        u"HKCR { Key = s 'x' ",
        u"HKCR { Key = s 'x' } }",
        u"HKCR { Key = s '%UNKNOWN%' }",
        u"HKCR { Key = s '%APPID' }",
        u"HKCR { val Name = s 'x' }",
        u"HKCR { Key = d 'x' }",
        u"HKCR { Key = s x }",
        u"HKCR { NoRemove ForceRemove Key }",
        u"HKCR { '' }",
        u"HKXX { Key }",
        u"HKCR Key",
        u"{ Key }",
        u"HKCR { Key { val = s 'x' } }",
    };
    for (const char16_t* script : scripts) {
        std::u16string text(script);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        EXPECT_EQ(Run(text, true), E_FAIL);
        EXPECT_EQ(Run(text, false), E_FAIL);
        EXPECT_EQ(Dump(), "HKEY_CLASSES_ROOT\n");
    }
    std::u16string deep = u"HKCR {";
    // With the first brace this makes 101 opened and 101 closed, so the text is balanced and it is
    // the depth that is refused.
    for (int i = 0; i < 100; ++i) deep += u" K {";
    deep += std::u16string(101, u'}');
    EXPECT_EQ(Run(deep, true), E_FAIL);
    // An empty script is no error: there is nothing to do.
    EXPECT_EQ(Run(u"", true), S_OK);
}

}  // namespace
