// The object itself: its interface table, notifications and destruction.
#include "apo/com_objects.h"
#include "tests/effect/effect_fixture.h"

namespace {

class ObjectTest : public EffectTest {};

TEST_F(ObjectTest, AnswersItsSixInterfacesWithOneIdentity) {
    Effect effect;
    struct Case {
        const char* name;
        IID iid;
        void* expected;
    };
    auto* object = static_cast<CROVUVIVAZA*>(effect.apo);
    // The casts yield the address of each base within the object, and these differ under multiple
    // inheritance. IUnknown is inherited more than once, so one path has to be chosen: it is the
    // IROVUVIVAZA pointer.
    const Case cases[] = {
        {"IUnknown", IID_IUnknown, static_cast<IROVUVIVAZA*>(object)},
        {"IROVUVIVAZA", IID_IROVUVIVAZA, static_cast<IROVUVIVAZA*>(object)},
        {"IAudioSystemEffects", IID_IAudioSystemEffects, static_cast<IAudioSystemEffects*>(object)},
        {"IMMNotificationClient", IID_IMMNotificationClient, static_cast<IMMNotificationClient*>(object)},
        {"IAudioProcessingObjectRT", IID_IAudioProcessingObjectRT, static_cast<IAudioProcessingObjectRT*>(object)},
        {"IAudioProcessingObject", IID_IAudioProcessingObject, static_cast<IAudioProcessingObject*>(object)},
        {"IAudioProcessingObjectConfiguration", IID_IAudioProcessingObjectConfiguration,
         static_cast<IAudioProcessingObjectConfiguration*>(object)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ULONG before = RefCountOf(effect.unknown);
        void* p = nullptr;
        ASSERT_EQ(effect.unknown->QueryInterface(c.iid, &p), S_OK);
        EXPECT_EQ(p, c.expected);
        EXPECT_EQ(RefCountOf(effect.unknown), before + 1);
        // Every interface leads back to the same identity.
        IUnknown* identity = nullptr;
        // The cast from void* holds for every row because each COM interface begins with the three
        // IUnknown methods.
        ASSERT_EQ(static_cast<IUnknown*>(p)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        EXPECT_EQ(identity, effect.unknown);
        identity->Release();
        static_cast<IUnknown*>(p)->Release();
        // Two references were taken in this round, one by each query, and both are back.
        EXPECT_EQ(RefCountOf(effect.unknown), before);
    }
}

TEST_F(ObjectTest, RefusesOtherInterfaces) {
    Effect effect;
    const ULONG before = RefCountOf(effect.unknown);
    // Starts as a non-null value, so that the null check shows the failed query really cleared it.
    void* p = &effect;
    EXPECT_EQ(effect.unknown->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(effect.unknown->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(RefCountOf(effect.unknown), before);
}

TEST_F(ObjectTest, CreatingForAMissingInterfaceDestroysTheObject) {
    void* p = &p;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((CPlainObject<CROVUVIVAZA, CountInstances>::CreateInstance(IID_IClassFactory, &p)), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // The new object fails its first query, so nobody receives a pointer to it. CreateInstance has
    // to destroy it itself or it would leak.
    EXPECT_EQ(CountInstances::live, 0);
}

// Null device IDs would crash a handler that read them, and the effect has not been initialized,
// so the handlers must not rely on its state either.
TEST_F(ObjectTest, NotificationsAnswerOkAndReadNothing) {
    Effect effect;
    IMMNotificationClient* client = effect.notifications;
    EXPECT_EQ(client->OnDeviceStateChanged(nullptr, 0), S_OK);
    EXPECT_EQ(client->OnDeviceAdded(nullptr), S_OK);
    EXPECT_EQ(client->OnDeviceRemoved(nullptr), S_OK);
    EXPECT_EQ(client->OnDefaultDeviceChanged(eRender, eConsole, nullptr), S_OK);
    EXPECT_EQ(client->OnPropertyValueChanged(nullptr, PKEY_AudioEndpoint_GUID), S_OK);
}

TEST_F(ObjectTest, DestroysTheEngineBeforeItsModuleIsUnloaded) {
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    ASSERT_EQ(layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL")), 1);
    // Destroys the object inside the test, so that the logs can be examined afterwards.
    effect.Release();

    std::vector<fake::EngineCall> calls = fake::EngineCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().op, fake::EngineOp::Destroy);
    // The load count noted at the moment of the Destroy call. It must still be 1, because the code
    // of Destroy lies in that module and would be unmapped after the unload.
    EXPECT_EQ(calls.back().moduleLoads, 1);
    EXPECT_EQ(fake::LiveEngineObjects(), 0);
    EXPECT_EQ(layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL")), 0);
}

TEST_F(ObjectTest, FreesAModuleThatLacksTheExport) {
    fake::ResetEngine();
    fake::InstallEngineModule(fake::EngineModule::WithoutExport);
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    // The module loaded although its export was not found, so the object keeps this load and owes
    // the matching free.
    EXPECT_EQ(layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL")), 1);
    effect.Release();
    EXPECT_EQ(layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL")), 0);
}

TEST_F(ObjectTest, DestructionGivesBackWhatInitializeTook) {
    // Both counts are read before the effect exists, so that equality at the end means each
    // reference taken was returned.
    const ULONG storeRefs = RefCountOf(SystemEffectsStore());
    const ULONG endpointRefs = RefCountOf(EndpointStore());
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    EXPECT_EQ(RefCountOf(SystemEffectsStore()), storeRefs + 1);
    EXPECT_EQ(layer::NotificationClientCount(), 1u);
    effect.Release();

    EXPECT_EQ(layer::NotificationClientCount(), 0u);
    EXPECT_EQ(RefCountOf(SystemEffectsStore()), storeRefs);
    EXPECT_EQ(RefCountOf(EndpointStore()), endpointRefs);
    // The same release order as after a failed inner Initialize: Apo, RT, Configuration.
    EXPECT_EQ(fake::InnerApoReleases(),
              (std::vector<fake::InnerInterface>{fake::InnerInterface::Apo, fake::InnerInterface::RT,
                                                 fake::InnerInterface::Configuration}));
    EXPECT_EQ(fake::LiveInnerApos(), 0);
}

// An object that ended Initialize early, or never had it, gives back only what it took.
TEST_F(ObjectTest, ReleasesNothingThatWasNeverAcquired) {
    const ULONG storeRefs = RefCountOf(SystemEffectsStore());
    { Effect never; }
    {
        Effect refused;
        EXPECT_EQ(refused.apo->Initialize(0, nullptr), E_INVALIDARG);
    }
    {
        // Initialize gets as far as the engine here and then fails, so this is the one object of
        // the three with something to give back.
        layer::FailRegisterNotification(E_FAIL);
        Effect unregistered;
        EXPECT_EQ(unregistered.Initialize(SystemEffectsStore()), E_FAIL);
    }
    EXPECT_EQ(RefCountOf(SystemEffectsStore()), storeRefs);
    EXPECT_EQ(layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL")), 0);
    EXPECT_EQ(fake::LiveEngineObjects(), 0);
    EXPECT_TRUE(fake::InnerApoOps().empty());
    const std::vector<fake::EngineOp> ops = fake::EngineOps();
    // One creation and one destruction, both from the third object. The first two did not reach
    // the engine at all.
    EXPECT_EQ(ops, (std::vector<fake::EngineOp>{fake::EngineOp::CreateKVProc, fake::EngineOp::Destroy}));
}

}  // namespace
