// The APO registry record: values in order with their types and byte counts, the text limit,
// the failures with what they leave behind, and every key closed on every path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apo/apo_record.h"
#include "apo/effect_registration.h"
#include "platform/module_ids.h"
#include "platform/registry_controls.h"
#include "platform/text.h"

namespace {

// The last part is the class id in braces. It has to agree with CLSID_CROVUVIVAZA, which the test
// records carry, or the dumps would look at the wrong key.
const char16_t RecordKey[] =
    u"HKEY_CLASSES_ROOT\\AudioEngine\\AudioProcessingObjects\\{8984125E-45EA-406B-AADF-465D26051E67}";
const char16_t ParentKey[] = u"HKEY_CLASSES_ROOT\\AudioEngine\\AudioProcessingObjects";
// The bytes all differ, so a wrong order in the text form would show: it must read
// {00000001-0002-0003-0405-060708090A0B}.
const IID SecondIid = {0x00000001, 0x0002, 0x0003, {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B}};

// A record with room for `interfaces` entries, as the platform allocates longer ones.
struct Record {
    // Owns the storage behind props(). The bytes start at zero, so shorter texts are terminated
    // and the minor version is 0 without being set.
    std::vector<BYTE> bytes;
    // The structure already has room for one interface id, so only further ones add 16 bytes: 2
    // interfaces add 16, while 0 and 1 add nothing. Testing for more than 1 first keeps the
    // unsigned interfaces - 1 from wrapping at 0.
    explicit Record(UINT32 interfaces, std::u16string name = u"Test APO", std::u16string copyright = u"(C) us")
        : bytes(sizeof(APO_REG_PROPERTIES) + 16 * (interfaces > 1 ? interfaces - 1 : 0)) {
        APO_REG_PROPERTIES& p = *props();
        p.clsid = CLSID_CROVUVIVAZA;
        p.Flags = APO_FLAG(15);
        // The copy stops at the 256 characters of the field. A text of exactly that length leaves
        // no terminator, which the text limit test depends on.
        std::memcpy(p.szFriendlyName, name.data(), 2 * std::min<size_t>(name.size(), 256));
        std::memcpy(p.szCopyrightInfo, copyright.data(), 2 * std::min<size_t>(copyright.size(), 256));
        p.u32MajorVersion = 1;
        p.u32MinInputConnections = p.u32MaxInputConnections = 1;
        p.u32MinOutputConnections = p.u32MaxOutputConnections = 1;
        p.u32MaxInstances = 0xFFFFFFFF;
        p.u32NumAPOInterfaces = interfaces;
        IID* list = p.iidAPOInterfaceList;
        for (UINT32 i = 0; i < interfaces; ++i) list[i] = i == 0 ? IID_IROVUVIVAZA : SecondIid;
    }
    APO_REG_PROPERTIES* props() { return reinterpret_cast<APO_REG_PROPERTIES*>(bytes.data()); }
};

std::string Utf8(const std::u16string& s) { return platform_text::Utf16ToUtf8(s).value(); }

// The dump of a record as written: the values of the table in order, each with its byte count.
std::string ExpectedDump(const std::string& name, const std::string& copyright, UINT32 interfaces,
                         size_t stopBefore = ~size_t(0)) {
    // A REG_SZ size counts two bytes per character plus two for the terminator: "Test APO" has 8
    // characters and takes 18. The length comes from the UTF-8 text, so the sum holds only where
    // each character is one byte.
    std::vector<std::string> values = {
        "FriendlyName = REG_SZ(" + std::to_string(2 * name.size() + 2) + ") \"" + name + "\"",
        "Copyright = REG_SZ(" + std::to_string(2 * copyright.size() + 2) + ") \"" + copyright + "\"",
        "MajorVersion = REG_DWORD(4) 1",
        "MinorVersion = REG_DWORD(4) 0",
        "Flags = REG_DWORD(4) 15",
        "MinInputConnections = REG_DWORD(4) 1",
        "MaxInputConnections = REG_DWORD(4) 1",
        "MinOutputConnections = REG_DWORD(4) 1",
        "MaxOutputConnections = REG_DWORD(4) 1",
        "MaxInstances = REG_DWORD(4) 4294967295",
        "NumAPOInterfaces = REG_DWORD(4) " + std::to_string(interfaces),
    };
    // An id in braces is 38 characters, and with the terminator 39 * 2 = 78 bytes.
    for (UINT32 i = 0; i < interfaces; ++i)
        values.push_back(
            "APOInterface" + std::to_string(i) + " = REG_SZ(78) \"" +
            (i == 0 ? "{BF4F5661-8E6A-4629-8DCD-68D0AB9A0B87}" : "{00000001-0002-0003-0405-060708090A0B}") + "\"");
    std::string dump = Utf8(RecordKey) + "\n";
    // stopBefore is the index of the first value left out: 0 keeps just the key line, 1 keeps
    // FriendlyName, 4 ends before Flags, and 11 ends before the first interface.
    for (size_t i = 0; i < values.size() && i < stopBefore; ++i) dump += "  " + values[i] + "\n";
    return dump;
}

class ApoRecordTest : public ::testing::Test {
protected:
    void SetUp() override { layer::ResetRegistry(); }
    // Runs after every test, so the failure cases also prove that their keys were closed.
    void TearDown() override { EXPECT_EQ(layer::OpenRegistryKeys(), 0) << "a key was left open"; }
    std::string Dump() { return layer::DumpRegistry(RecordKey); }
};

TEST_F(ApoRecordTest, WritesTheEffectsRecordInTableOrder) {
    ASSERT_EQ(RegisterApoRecord(&EffectRegistration), S_OK);
    std::u16string copyright(EffectRegistration.szCopyrightInfo);
    EXPECT_EQ(Dump(), ExpectedDump("CROVUVIVAZA", Utf8(copyright), 1));
}

TEST_F(ApoRecordTest, RegisteringAgainReplacesTheWholeRecord) {
    Record two(2, u"First");
    ASSERT_EQ(RegisterApoRecord(two.props()), S_OK);
    EXPECT_EQ(Dump(), ExpectedDump("First", "(C) us", 2));
    // One interface after two: a leftover APOInterface1 would show if the values were written over
    // the old key without clearing it.
    Record one(1, u"Second");
    ASSERT_EQ(RegisterApoRecord(one.props()), S_OK);
    EXPECT_EQ(Dump(), ExpectedDump("Second", "(C) us", 1));

    // With no interfaces the count is still written, as 0, and no APOInterface value follows.
    Record none(0);
    ASSERT_EQ(RegisterApoRecord(none.props()), S_OK);
    EXPECT_EQ(Dump(), ExpectedDump("Test APO", "(C) us", 0));
}

TEST_F(ApoRecordTest, TextsUpTo255CharactersFitAndLongerOnesAreRefused) {
    const std::string longest(255, 'n');
    Record fits(1, std::u16string(255, u'n'), std::u16string(255, u'c'));
    ASSERT_EQ(RegisterApoRecord(fits.props()), S_OK);
    EXPECT_EQ(Dump(), ExpectedDump(longest, std::string(255, 'c'), 1));
    // 255 characters and the terminator make 256 * 2 = 512 bytes.
    EXPECT_NE(Dump().find("FriendlyName = REG_SZ(512)"), std::string::npos);

    // A field without a terminator is measured within its 256 characters and never past them.
    Record longName(1, std::u16string(256, u'n'));
    EXPECT_EQ(RegisterApoRecord(longName.props()), E_INVALIDARG);
    // The refusal comes after the old record has been replaced by an empty key, so the values of
    // the previous registration are gone as well.
    EXPECT_EQ(Dump(), Utf8(RecordKey) + "\n");

    Record longCopyright(1, u"Kept", std::u16string(256, u'c'));
    EXPECT_EQ(RegisterApoRecord(longCopyright.props()), E_INVALIDARG);
    EXPECT_EQ(Dump(), ExpectedDump("Kept", "", 1, 1));
}

TEST_F(ApoRecordTest, NullRecordTouchesNothing) {
    EXPECT_EQ(RegisterApoRecord(nullptr), E_POINTER);
    // Not even the AudioEngine key may be created for a null record.
    EXPECT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT"), "HKEY_CLASSES_ROOT\n");
}

TEST_F(ApoRecordTest, EachFailureEndsTheWriteAndKeepsWhatWasWritten) {
    struct Case {
        const char* what;
        layer::RegOp op;
        // The rows store the ParentKey and RecordKey arrays themselves, so the later c.path ==
        // ParentKey compares addresses, not text.
        const char16_t* path;
        const char16_t* value;
        // An empty string means the record key does not exist. The parent key row does not use
        // this member, since its expected dump is the old record.
        std::string left;  // the record key's dump afterwards
    } cases[] = {
        {"parent key", layer::RegOp::CreateKey, ParentKey, nullptr, ""},
        {"class key", layer::RegOp::CreateKey, RecordKey, nullptr, ""},
        {"first value", layer::RegOp::SetValue, RecordKey, u"FriendlyName", ExpectedDump("Test APO", "(C) us", 1, 0)},
        {"a number", layer::RegOp::SetValue, RecordKey, u"Flags", ExpectedDump("Test APO", "(C) us", 1, 4)},
        {"an interface", layer::RegOp::SetValue, RecordKey, u"APOInterface0",
         ExpectedDump("Test APO", "(C) us", 1, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer::ResetRegistry();
        // The old record differs in name and interface count, so whatever survives of it can be
        // told from the new one.
        Record old(2, u"Old");
        ASSERT_EQ(RegisterApoRecord(old.props()), S_OK);
        // Set up after the old record is written, since otherwise the failure would hit that
        // registration instead.
        layer::FailRegistry(c.op, c.path, ERROR_ACCESS_DENIED, c.value);
        Record record(1);
        // 0x80070005 is ERROR_ACCESS_DENIED, code 5, in its HRESULT form.
        EXPECT_EQ(RegisterApoRecord(record.props()), HRESULT(0x80070005));
        // Only a failing parent key keeps the old record: past it, the old one is gone first.
        EXPECT_EQ(Dump(),
                  c.op == layer::RegOp::CreateKey && c.path == ParentKey ? ExpectedDump("Old", "(C) us", 2) : c.left);
        // Checked for each case, because TearDown looks just once, after the last.
        EXPECT_EQ(layer::OpenRegistryKeys(), 0);
    }
}

TEST_F(ApoRecordTest, UnregisterDeletesOnlyTheRecord) {
    Record record(1);
    ASSERT_EQ(RegisterApoRecord(record.props()), S_OK);
    EXPECT_EQ(UnregisterApoRecord(CLSID_CROVUVIVAZA), S_OK);
    EXPECT_EQ(layer::DumpRegistry(ParentKey), Utf8(ParentKey) + "\n");
    // Deleting a record that is already gone reports ERROR_FILE_NOT_FOUND, code 2, as an HRESULT,
    // and the parent key stays.
    EXPECT_EQ(UnregisterApoRecord(CLSID_CROVUVIVAZA), HRESULT(0x80070002));
    EXPECT_EQ(layer::DumpRegistry(ParentKey), Utf8(ParentKey) + "\n");
}

TEST_F(ApoRecordTest, UnregisterWithoutParentGivesTheOpenError) {
    // Nothing has been registered, so the parent key is missing too. The error is the same as for
    // a missing record, and the attempt creates no keys.
    EXPECT_EQ(UnregisterApoRecord(CLSID_CROVUVIVAZA), HRESULT(0x80070002));
    EXPECT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT"), "HKEY_CLASSES_ROOT\n");
    // The temporary Record lives until the end of the full expression, so the pointer from props()
    // stays valid throughout the call.
    ASSERT_EQ(RegisterApoRecord(Record(1).props()), S_OK);
    layer::FailRegistry(layer::RegOp::DeleteKey, RecordKey, ERROR_ACCESS_DENIED);
    // The parent now exists and opens, so this error comes from the delete itself.
    EXPECT_EQ(UnregisterApoRecord(CLSID_CROVUVIVAZA), HRESULT(0x80070005));
}

}  // namespace
