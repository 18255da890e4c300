/*
 * Checks what the effect's Initialize accepts, acquires and returns, using fakes for the inner
 * APO, the engine module and the device layer. Each test scripts the fakes, then initializes an
 * Effect and reads their logs and counters, so the scripting has to come before Initialize.
 * Together the expectations fix an order: the property store and the engine come first, then the
 * notification registration, then the inner APO, which is queried and finally initialized. A
 * missing engine or inner APO class is tolerated, while a failed registration or query ends the
 * call with that failure. What was acquired before such a failure stays with the object until its
 * destruction.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "tests/effect/effect_fixture.h"

namespace {

// The one size Initialize accepts. The refused sizes below are derived from it, one byte to either
// side, so they follow the structure if it changes.
constexpr UINT32 kRecordSize = sizeof(APOInitSystemEffects);

class InitializeTest : public EffectTest {};

struct ArgumentCase {
    const char* name;
    UINT32 cbDataSize;
    bool withData;
    HRESULT expected;
};

TEST_F(InitializeTest, RefusesBadArgumentsAndChangesNothing) {
    // Size zero gives two answers: E_INVALIDARG with a null pointer but E_POINTER with data. A
    // single combined argument check in Initialize would therefore fail one of the first two rows.
    const ArgumentCase cases[] = {
        {"zero and null", 0, false, E_INVALIDARG},
        {"zero and data", 0, true, E_POINTER},
        {"one byte short", kRecordSize - 1, true, E_INVALIDARG},
        {"one byte long", kRecordSize + 1, true, E_INVALIDARG},
        {"right size and null", kRecordSize, false, E_INVALIDARG},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        Effect effect;
        // The record built below carries the real store, so a reference taken before the arguments
        // were checked would show as a difference from this count.
        const ULONG storeRefs = RefCountOf(SystemEffectsStore());
        // One byte more than the record, so that the long case reads only what it was given.
        BYTE data[kRecordSize + 1] = {};
        APOInitSystemEffects record{};
        record.pAPOSystemEffectsProperties = SystemEffectsStore();
        std::memcpy(data, &record, sizeof(record));

        EXPECT_EQ(effect.apo->Initialize(c.cbDataSize, c.withData ? data : nullptr), c.expected);

        EXPECT_EQ(RefCountOf(SystemEffectsStore()), storeRefs);
        EXPECT_EQ(layer::NotificationClientCount(), 0u);
        EXPECT_EQ(layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL")), 0);
        EXPECT_TRUE(fake::InnerApoOps().empty());
    }
}

// Initialize is called directly here, not through the fixture's helper, because the test needs the
// address of the record it passes.
TEST_F(InitializeTest, PassesTheCallersRecordToTheInnerApo) {
    Effect effect;
    APOInitSystemEffects record{};
    record.pAPOSystemEffectsProperties = SystemEffectsStore();
    ASSERT_EQ(effect.apo->Initialize(kRecordSize, reinterpret_cast<BYTE*>(&record)), S_OK);

    std::vector<fake::InnerCall> calls = fake::InnerApoCalls();
    // The log is searched rather than indexed, so the test does not depend on what the inner APO
    // records before its Initialize.
    auto init = std::find_if(calls.begin(), calls.end(),
                             [](const fake::InnerCall& call) { return call.op == fake::InnerOp::Initialize; });
    ASSERT_NE(init, calls.end());
    EXPECT_EQ(init->cbDataSize, kRecordSize);
    // Compares addresses, not contents: the effect has to hand on the caller's own pointer, and a
    // copy with equal bytes would fail.
    EXPECT_EQ(init->pbyData, reinterpret_cast<BYTE*>(&record));
    EXPECT_EQ(layer::NotificationClientCount(), 1u);
}

TEST_F(InitializeTest, InnerApoResultIsTheResult) {
    // All three are success codes, since the top bit is clear. Comparing the inner result with
    // S_OK instead of using SUCCEEDED or FAILED would treat the last two as failures and drop the
    // inner APO.
    const HRESULT results[] = {S_OK, S_FALSE, HRESULT(0x00000005)};
    for (HRESULT result : results) {
        SCOPED_TRACE(result);
        fake::InnerApoScript script;
        script.initialize = result;
        fake::InstallInnerApo(script);
        Effect effect;
        EXPECT_EQ(effect.Initialize(SystemEffectsStore()), result);
        // Exactly one in every round, which also requires the previous round's effect to have
        // released its own inner APO when it went out of scope.
        EXPECT_EQ(fake::LiveInnerApos(), 1);
    }
}

TEST_F(InitializeTest, WithoutTheInnerApoClassSucceeds) {
    fake::UninstallInnerApo();
    Effect effect;
    EXPECT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    EXPECT_EQ(fake::LiveInnerApos(), 0);
    EXPECT_EQ(layer::NotificationClientCount(), 1u);
}

// Each way the engine can be missing leaves the effect without one, and Initialize goes on.
TEST_F(InitializeTest, WithoutTheEngineGoesOn) {
    struct Case {
        const char* name;
        fake::EngineModule module;
        bool nullEngine;
        // Load count while the effect is alive. A module that loaded but gave no engine stays
        // loaded until the effect is destroyed, hence 1 in the first two cases.
        int loadsAfter;
    };
    // Absent last: the module stays hidden for the rest of the test.
    const Case cases[] = {
        {"export missing", fake::EngineModule::WithoutExport, false, 1},
        {"null engine object", fake::EngineModule::WithExport, true, 1},
        {"module absent", fake::EngineModule::Absent, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::ResetEngine();
        fake::InstallEngineModule(c.module);
        if (c.nullEngine) fake::ScriptCreateKVProcNull();
        {
            Effect effect;
            EXPECT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
            EXPECT_EQ(fake::LiveEngineObjects(), 0);
            EXPECT_EQ(layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL")), c.loadsAfter);
            EXPECT_EQ(fake::LiveInnerApos(), 1);
        }
        EXPECT_EQ(layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL")), 0);
    }
}

TEST_F(InitializeTest, CreatesTheEngineOnceWithArgumentZero) {
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    std::vector<fake::EngineCall> calls = fake::EngineCalls();
    // An assertion rather than an expectation, because calls[0] is read next and must exist.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, fake::EngineOp::CreateKVProc);
    EXPECT_EQ(calls[0].args[0], 0u);
    EXPECT_EQ(fake::LiveEngineObjects(), 1);
}

TEST_F(InitializeTest, FailedNotificationRegistrationEndsBeforeTheInnerApo) {
    // The top bit is set, so this counts as a failure, and Initialize has to return this very
    // value rather than a general one.
    const HRESULT failure = HRESULT(0x80070005u);
    layer::FailRegisterNotification(failure);
    Effect effect;
    EXPECT_EQ(effect.Initialize(SystemEffectsStore()), failure);
    EXPECT_TRUE(fake::InnerApoOps().empty());
    // What came before stays.
    EXPECT_EQ(fake::LiveEngineObjects(), 1);
}

TEST_F(InitializeTest, MissingEnumeratorEndsWithItsCreationFailure) {
    const HRESULT failure = REGDB_E_CLASSNOTREG;
    layer::FailCoCreateInstance(CLSID_MMDeviceEnumerator, failure);
    // Read before the effect exists, so that the single extra reference expected at the end can be
    // put down to Initialize.
    const ULONG storeRefs = RefCountOf(SystemEffectsStore());
    Effect effect;
    EXPECT_EQ(effect.Initialize(SystemEffectsStore()), failure);
    EXPECT_EQ(layer::NotificationClientCount(), 0u);
    EXPECT_TRUE(fake::InnerApoOps().empty());
    EXPECT_EQ(fake::LiveEngineObjects(), 1);
    // The store is kept before the enumerator is asked for, and the failure does not give it back.
    // The effect still holds it here, as it is still alive.
    EXPECT_EQ(RefCountOf(SystemEffectsStore()), storeRefs + 1);
}

TEST_F(InitializeTest, InnerApoLackingAnInterfaceEndsWithTheQueryFailure) {
    struct Case {
        const char* name;
        bool lacksRT;
        bool lacksConfiguration;
        // What the object holds when the query fails, in release order. The queries run real-time
        // first, then configuration: without RT only Apo is held, without Configuration both Apo
        // and RT are.
        std::vector<fake::InnerInterface> releasedByDestructor;
    };
    const Case cases[] = {
        {"no real-time interface", true, false, {fake::InnerInterface::Apo}},
        {"no configuration interface", false, true, {fake::InnerInterface::Apo, fake::InnerInterface::RT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The release log is compared as a whole below, so releases of the previous case must not
        // remain in it.
        fake::ResetInnerApo();
        fake::InnerApoScript script;
        script.lacksRT = c.lacksRT;
        script.lacksConfiguration = c.lacksConfiguration;
        fake::InstallInnerApo(script);
        Effect effect;
        EXPECT_EQ(effect.Initialize(SystemEffectsStore()), E_NOINTERFACE);
        const std::vector<fake::InnerOp> ops = fake::InnerApoOps();
        // Both interfaces are queried before the inner Initialize, so a failed query means the
        // inner APO was not initialized at all.
        EXPECT_EQ(std::count(ops.begin(), ops.end(), fake::InnerOp::Initialize), 0);
        // The failed call leaves the partly acquired inner APO in the object. Only the release
        // below frees it.
        EXPECT_EQ(fake::LiveInnerApos(), 1);
        effect.Release();
        EXPECT_EQ(fake::InnerApoReleases(), c.releasedByDestructor);
        EXPECT_EQ(fake::LiveInnerApos(), 0);
    }
}

TEST_F(InitializeTest, FailedInnerInitializeReleasesItsThreeReferencesInOrder) {
    const HRESULT failure = E_OUTOFMEMORY;
    fake::InnerApoScript script;
    script.initialize = failure;
    fake::InstallInnerApo(script);
    Effect effect;
    // Unlike a failed query, a failed inner Initialize gives the references back within the call:
    // the checks below run while the effect is still alive.
    EXPECT_EQ(effect.Initialize(SystemEffectsStore()), failure);
    EXPECT_EQ(fake::InnerApoReleases(),
              (std::vector<fake::InnerInterface>{fake::InnerInterface::Apo, fake::InnerInterface::RT,
                                                 fake::InnerInterface::Configuration}));
    EXPECT_EQ(fake::LiveInnerApos(), 0);
    // The stores, the registration and the engine stay.
    EXPECT_EQ(layer::NotificationClientCount(), 1u);
    EXPECT_EQ(fake::LiveEngineObjects(), 1);
}

// The endpoint store is opened when the GUID names a device; the unlock's zero record shows it.
TEST_F(InitializeTest, OpensTheEndpointStoreNamedByTheGuid) {
    const std::u16string prefix = u"{0.0.1.00000000}.";
    // The longest GUID text whose ID fits 160 code units with its terminator. One more, cut
    // short, would name this device.
    const std::u16string longest(160 - 1 - prefix.size(), u'x');
    // The prefix has 17 code units, so the text has 160 - 1 - 17 = 142 and the ID 159, plus the
    // terminator. With 143 the ID would need 161, and cutting it to 159 would yield exactly this
    // ID.
    const std::u16string longestId = prefix + longest;
    layer::AddDevice(longestId.c_str());
    IPropertyStore* longestStore = layer::DeviceStore(longestId.c_str());
    SpectrumLog endpointLog(EndpointStore());
    SpectrumLog longestLog(longestStore);

    struct Case {
        const char* name;
        bool present;
        bool isString;
        std::u16string guid;
        size_t endpointRecords;
        size_t longestRecords;
    };
    const Case cases[] = {
        {"missing", false, true, u"", 0, 0},
        {"not a string", true, false, u"", 0, 0},
        {"normal", true, true, kEndpointGuid, 1, 0},
        {"longest that fits", true, true, longest, 0, 1},
        {"one too long", true, true, longest + u"y", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The logs run on through all cases, so each case compares growth instead of totals.
        const size_t endpointBefore = endpointLog.Count();
        const size_t longestBefore = longestLog.Count();
        IPropertyStore* store = layer::CreateMemoryStore();
        if (c.present) {
            PROPVARIANT value{};
            if (c.isString) {
                value = StringValue(c.guid.c_str());
            } else {
                // A property of another type must be treated like a missing one: its value must
                // not be read as a string pointer.
                value.vt = VT_UI4;
                value.ulVal = 7;
            }
            store->SetValue(PKEY_AudioEndpoint_GUID, value);
            PropVariantClear(&value);
        }
        {
            Effect effect;
            // An unusable GUID is no failure. The effect initializes without an endpoint store and
            // merely has nowhere to write its records.
            EXPECT_EQ(effect.Initialize(store), S_OK);
            // No lock came before, so this call reports APOERR_ALREADY_UNLOCKED, which is of no
            // interest here. It still writes the zero record, without needing the analysis thread.
            effect.Unlock();
        }
        EXPECT_EQ(endpointLog.Count() - endpointBefore, c.endpointRecords);
        EXPECT_EQ(longestLog.Count() - longestBefore, c.longestRecords);
        store->Release();
    }
    longestStore->Release();
}

}  // namespace
