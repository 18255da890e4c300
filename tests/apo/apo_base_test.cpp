/*
 * Checks the registration record that describes the effect, the function that fills such records,
 * and the basic calls of an APO built on one. The free tests compare a record's fields with one
 * list of expected values. The fixture resets the test layer before each test, so a test can count
 * live task allocations or make the next one fail. Calls are also made with null pointers and
 * before initialization, to pin which error comes first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "apo/effect_registration.h"
#include "platform/com.h"
#include "platform/controls.h"
#include "platform/module_ids.h"
#include "tests/apo/test_apo.h"

namespace {

// Copies up to the terminator, so p must be terminated; the result compares directly with u""
// literals.
std::u16string Text(const WCHAR* p) { return std::u16string(reinterpret_cast<const char16_t*>(p)); }

// The tests fill this by position, and seven neighbouring members share one type, so reordering
// them would still compile but compare the wrong fields.
struct RecordFields {
    CLSID clsid;
    APO_FLAG flags;
    std::u16string friendlyName;
    UINT32 major, minor, minInputs, maxInputs, minOutputs, maxOutputs, maxInstances;
    IID iid;
};

void ExpectRecord(const APO_REG_PROPERTIES& record, const RecordFields& expected) {
    EXPECT_EQ(record.clsid, expected.clsid);
    EXPECT_EQ(record.Flags, expected.flags);
    EXPECT_EQ(Text(record.szFriendlyName), expected.friendlyName);
    EXPECT_EQ(record.u32MajorVersion, expected.major);
    EXPECT_EQ(record.u32MinorVersion, expected.minor);
    EXPECT_EQ(record.u32MinInputConnections, expected.minInputs);
    EXPECT_EQ(record.u32MaxInputConnections, expected.maxInputs);
    EXPECT_EQ(record.u32MinOutputConnections, expected.minOutputs);
    EXPECT_EQ(record.u32MaxOutputConnections, expected.maxOutputs);
    EXPECT_EQ(record.u32MaxInstances, expected.maxInstances);
    EXPECT_EQ(record.u32NumAPOInterfaces, 1u);
    EXPECT_EQ(record.iidAPOInterfaceList[0], expected.iid);
}

TEST(EffectRegistration, HoldsTheEffectsValues) {
    ExpectRecord(EffectRegistration,
                 {CLSID_CROVUVIVAZA, APO_FLAG(15), u"CROVUVIVAZA", 1, 0, 1, 1, 1, 1, 0xFFFFFFFF, IID_IROVUVIVAZA});
    EXPECT_FALSE(Text(EffectRegistration.szCopyrightInfo).empty());
}

TEST(InitRegistrationProperties, FillsEveryFieldInArgumentOrder) {
    APO_REG_PROPERTIES properties;
    // The fill keeps a field that was never written from passing as zero or as the end of a text.
    std::memset(&properties, 0xCC, sizeof(properties));
    // The numbers 3 to 9 are all different, so two swapped arguments of the same type would show.
    InitRegistrationProperties(&properties, CLSID_CROVUVIVAZA, WSTR("name"), WSTR("notice"), 3, 4, IID_IROVUVIVAZA,
                               APO_FLAG_INPLACE, 5, 6, 7, 8, 9);
    ExpectRecord(properties, {CLSID_CROVUVIVAZA, APO_FLAG_INPLACE, u"name", 3, 4, 5, 6, 7, 8, 9, IID_IROVUVIVAZA});
    EXPECT_EQ(Text(properties.szCopyrightInfo), u"notice");
}

TEST(InitRegistrationProperties, CutsLongTextsAt255Characters) {
    // 300 characters do not fit the text fields. The 255 that remain leave room for the
    // terminator, which Text relies on to stop.
    const std::u16string longText(300, u'x');
    APO_REG_PROPERTIES properties;
    InitRegistrationProperties(&properties, CLSID_CROVUVIVAZA, reinterpret_cast<LPCWSTR>(longText.c_str()),
                               reinterpret_cast<LPCWSTR>(longText.c_str()), 1, 0, IID_IROVUVIVAZA, APO_FLAG_NONE, 1, 1,
                               1, 1, 1);
    EXPECT_EQ(Text(properties.szFriendlyName), longText.substr(0, 255));
    EXPECT_EQ(Text(properties.szCopyrightInfo), longText.substr(0, 255));
}

class ApoBase : public ::testing::Test {
protected:
    void SetUp() override { layer::Reset(); }
    TestApo apo{&EffectRegistration};
};

TEST_F(ApoBase, ResetAndLatency) {
    EXPECT_EQ(apo.Reset(), S_OK);
    // A non-zero start value proves that GetLatency writes the 0 itself.
    HNSTIME latency = 12345;
    EXPECT_EQ(apo.GetLatency(&latency), S_OK);
    EXPECT_EQ(latency, 0);
    EXPECT_EQ(apo.GetLatency(nullptr), E_POINTER);
}

TEST_F(ApoBase, RegistrationPropertiesAreAnIndependentTaskAllocatedCopy) {
    APO_REG_PROPERTIES* pCopy = nullptr;
    ASSERT_EQ(apo.GetRegistrationProperties(&pCopy), S_OK);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, &EffectRegistration);
    EXPECT_EQ(std::memcmp(pCopy, &EffectRegistration, sizeof(APO_REG_PROPERTIES)), 0);
    EXPECT_EQ(Text(pCopy->szFriendlyName), u"CROVUVIVAZA");
    // Changing the copy must leave the shared registration record as it was.
    pCopy->szFriendlyName[0] = u'Z';
    EXPECT_EQ(Text(EffectRegistration.szFriendlyName), u"CROVUVIVAZA");
    // The caller owns the copy and releases it with CoTaskMemFree, after which no task allocation
    // may remain.
    CoTaskMemFree(pCopy);
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
}

TEST_F(ApoBase, RegistrationPropertiesCopyEveryInterfaceEntry) {
    // APO_REG_PROPERTIES ends in an array with room for one interface id. The two ids placed right
    // behind it continue that list, giving a record with three entries.
    struct {
        APO_REG_PROPERTIES properties;
        IID more[2];
    } record;
    InitRegistrationProperties(&record.properties, CLSID_CROVUVIVAZA, WSTR("three"), WSTR(""), 1, 0, IID_IUnknown,
                               APO_FLAG_NONE, 1, 1, 1, 1, 1);
    // The count is raised after InitRegistrationProperties, which sets it to 1.
    record.properties.u32NumAPOInterfaces = 3;
    record.more[0] = IID_IAudioMediaType;
    record.more[1] = IID_IROVUVIVAZA;
    TestApo three(&record.properties);

    APO_REG_PROPERTIES* pCopy = nullptr;
    ASSERT_EQ(three.GetRegistrationProperties(&pCopy), S_OK);
    // The comparison runs 32 bytes past the structure to cover both extra ids; a copy of just
    // sizeof(APO_REG_PROPERTIES) would lose them.
    EXPECT_EQ(std::memcmp(pCopy, &record, sizeof(APO_REG_PROPERTIES) + 2 * sizeof(IID)), 0);
    CoTaskMemFree(pCopy);
}

TEST_F(ApoBase, RegistrationPropertiesFailures) {
    EXPECT_EQ(apo.GetRegistrationProperties(nullptr), E_POINTER);

    // The one failing allocation must give an error, leave the pointer null and leak nothing.
    layer::FailNextTaskAllocs(1);
    APO_REG_PROPERTIES* pCopy = nullptr;
    EXPECT_EQ(apo.GetRegistrationProperties(&pCopy), E_OUTOFMEMORY);
    EXPECT_EQ(pCopy, nullptr);
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
}

TEST_F(ApoBase, InputChannelCountNeedsTheInitializedFlagFirst) {
    UINT32 u32Count = 77;
    EXPECT_EQ(apo.GetInputChannelCount(&u32Count), APOERR_NOT_INITIALIZED);
    // The initialized flag is tested before the pointer, so even null gives APOERR_NOT_INITIALIZED
    // here and E_POINTER only once the flag is set. A failed call leaves the caller's 77 in place.
    EXPECT_EQ(apo.GetInputChannelCount(nullptr), APOERR_NOT_INITIALIZED);
    EXPECT_EQ(u32Count, 77u);

    apo.bInitialized = true;
    EXPECT_EQ(apo.GetInputChannelCount(nullptr), E_POINTER);
    EXPECT_EQ(apo.GetInputChannelCount(&u32Count), S_OK);
    // Initialized but never locked, the APO has no format yet and reports 0 channels.
    EXPECT_EQ(u32Count, 0u);
}

TEST_F(ApoBase, StartsUnlockedWithAnEmptyCache) {
    EXPECT_FALSE(apo.bLocked);
    EXPECT_EQ(apo.GetLockedSamplesPerFrame(), 0u);
    EXPECT_EQ(apo.GetLockedBytesPerContainer(), 0u);
    // Unlocking an APO that was never locked is an error, not a silent success.
    EXPECT_EQ(apo.UnlockForProcess(), APOERR_ALREADY_UNLOCKED);
}

}  // namespace
