// The class object, the cached class-object request and the module lock count, over a class
// table whose instance creator is a test's; then the effect's own plain and aggregated instances.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "effect/irovuvivaza.h"
#include "platform/apo.h"
#include "server/class_table.h"
#include "server/effect_instance.h"
#include "server/module_state.h"
#include "tests/server/counting_outer.h"

namespace {

// Only TestClsid is listed in the fixture's table; OtherClsid serves as the class that is not
// found.
const CLSID TestClsid = {0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 6, 6, 7, 7}};
const CLSID OtherClsid = {0x99999999, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// The creators are plain function pointers and carry no state, so their counts live at file scope
// and SetUp clears them. They are atomic because the concurrent test may reach a creator from
// several threads.
std::atomic<int> instanceCalls{0};
std::atomic<int> classObjectCalls{0};

// Stands in for the effect: records that it was asked and hands the outer unknown back.
HRESULT FakeInstanceCreator(IUnknown* pUnkOuter, REFIID, void** ppv) {
    ++instanceCalls;
    *ppv = pUnkOuter;
    return S_OK;
}

// Counts the call and then makes the real class factory, so the tests exercise the real object
// while seeing how often it was created.
HRESULT CountingClassObjectCreator(InstanceCreator creator, IUnknown** ppUnknown) {
    ++classObjectCalls;
    return CreateClassFactory(creator, ppUnknown);
}
HRESULT FailingClassObjectCreator(InstanceCreator, IUnknown** ppUnknown) {
    *ppUnknown = nullptr;
    return E_OUTOFMEMORY;
}
// Success with a null object: the request must look at the pointer as well as the result, and
// report the class as unavailable.
HRESULT EmptyClassObjectCreator(InstanceCreator, IUnknown** ppUnknown) {
    *ppUnknown = nullptr;
    return S_OK;
}

class ClassObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        instanceCalls = 0;
        classObjectCalls = 0;
    }
    void TearDown() override {
        // The cached object goes first, then the count must be back at zero. A test that forgets
        // to release a factory or to balance LockServer fails here.
        ReleaseClassObjects(table, 1);
        EXPECT_EQ(ModuleLockCount(), 0);
    }
    // Each call hands its caller one reference to release. It uses EXPECT because the ASSERT
    // macros return without a value and cannot stand in a function that returns a pointer.
    IClassFactory* Factory() {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(GetClassObject(table, 1, TestClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        return factory;
    }

    // googletest builds a new fixture for each test, so every test starts with an empty cache and
    // the counting creator, even after another has replaced pfnCreateClassObject.
    ClassTableEntry table[1] = {{&TestClsid, nullptr, CountingClassObjectCreator, FakeInstanceCreator, {nullptr}}};
};

TEST_F(ClassObjectTest, TheCachedClassObjectAnswersEveryRequest) {
    IClassFactory* first = Factory();
    IClassFactory* second = Factory();
    EXPECT_EQ(first, second);
    EXPECT_EQ(classObjectCalls, 1);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(GetClassObject(table, 1, TestClsid, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(first));

    void* other = &other;
    EXPECT_EQ(GetClassObject(table, 1, TestClsid, IID_IPropertyStore, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(first->QueryInterface(IID_IAudioProcessingObject, &other), E_NOINTERFACE);
    // The two refused queries must leave the cache intact: the third request still gets the same
    // object, and the creator has still run once.
    IClassFactory* third = Factory();
    EXPECT_EQ(third, first);
    EXPECT_EQ(classObjectCalls, 1);
    // Four requests for the factory succeeded, so four references are given back; the refused ones
    // gave none.
    for (IUnknown* reference :
         {static_cast<IUnknown*>(first), static_cast<IUnknown*>(second), unknown, static_cast<IUnknown*>(third)})
        reference->Release();
}

TEST_F(ClassObjectTest, RequestsThatFindNoClassObject) {
    struct Case {
        const char* what;
        const CLSID* clsid;
        HRESULT (*creator)(InstanceCreator, IUnknown**);
        HRESULT expected;
    } cases[] = {
        {"unknown class", &OtherClsid, CountingClassObjectCreator, CLASS_E_CLASSNOTAVAILABLE},
        {"no class-object creator", &TestClsid, nullptr, CLASS_E_CLASSNOTAVAILABLE},
        {"creation failing", &TestClsid, FailingClassObjectCreator, E_OUTOFMEMORY},
        {"creation giving nothing", &TestClsid, EmptyClassObjectCreator, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Swapping the creator has an effect only while nothing is cached. The check at the end of
        // the loop that the cache is still null is therefore also what lets the next case reach
        // its own creator.
        table[0].pfnCreateClassObject = c.creator;
        void* out = &out;
        EXPECT_EQ(GetClassObject(table, 1, *c.clsid, IID_IClassFactory, &out), c.expected);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(table[0].pCachedClassObject.load(), nullptr);
    }
    // The table still holds the creator that gives nothing, which would lead to
    // CLASS_E_CLASSNOTAVAILABLE. E_POINTER shows that the null out pointer decides first.
    EXPECT_EQ(GetClassObject(table, 1, TestClsid, IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(ClassObjectTest, OnlyOutsideReferencesAndLockServerHoldTheModule) {
    IClassFactory* factory = Factory();
    EXPECT_EQ(ModuleLockCount(), 1);
    factory->AddRef();
    // The count records that outside references exist, not how many: it stays 1 with two of them,
    // and drops to 0 only when the last is released.
    EXPECT_EQ(ModuleLockCount(), 1);
    factory->Release();
    factory->Release();
    EXPECT_EQ(ModuleLockCount(), 0) << "the cached reference alone holds nothing";

    factory = Factory();
    factory->Release();
    // The factory is used after its release, which works because the cached reference keeps it
    // alive until TearDown.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(ModuleLockCount(), 1);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    // The lock count is not held at zero. It goes 1, 0, -1 here, and the extra LockServer(TRUE)
    // brings it back to 0 for TearDown's check.
    EXPECT_EQ(ModuleLockCount(), -1);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(ModuleLockCount(), 0);
}

TEST_F(ClassObjectTest, CreateInstanceRefusesAggregationForAnythingButIUnknown) {
    IClassFactory* factory = Factory();
    CountingOuter outer;
    void* out = &out;
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IAudioProcessingObject, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    // Both refusals come before the instance creator is called, so it has not run yet.
    EXPECT_EQ(instanceCalls, 0);
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &out), S_OK);
    // The fake creator returns the outer it was given, so this equality shows that the factory
    // passed pUnkOuter through. It added no reference, so there is none to release.
    EXPECT_EQ(out, &outer);
    EXPECT_EQ(instanceCalls, 1);
    factory->Release();
}

TEST_F(ClassObjectTest, ConcurrentFirstRequestsCreateOneClassObject) {
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start. Each thread writes only its own slot,
    // with i captured by value because the loop goes on changing it.
    std::vector<IClassFactory*> results(8, nullptr);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back(
            [&, i] { GetClassObject(table, 1, TestClsid, IID_IClassFactory, reinterpret_cast<void**>(&results[i])); });
    for (auto& thread : threads) thread.join();
    // A cache that was checked and filled without mutual exclusion could run the creator more than
    // once under these eight requests.
    EXPECT_EQ(classObjectCalls, 1);
    for (IClassFactory* result : results) {
        EXPECT_EQ(result, results[0]);
        if (result) result->Release();
    }
}

// The effect's instances, as the module's class object makes them.
class EffectInstanceTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(ModuleLockCount(), 0); }
};

TEST_F(EffectInstanceTest, APlainInstanceIsItsFirstInterfaceAndHoldsTheModule) {
    IUnknown* unknown = nullptr;
    ASSERT_EQ(CreateEffectInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(ModuleLockCount(), 1);
    void* effect = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IROVUVIVAZA, &effect), S_OK);
    EXPECT_EQ(effect, unknown);
    IAudioProcessingObject* apo = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IAudioProcessingObject, reinterpret_cast<void**>(&apo)), S_OK);
    // Creation and the two queries make three references on one shared count, so releasing apo
    // leaves 2, effect leaves 1 and unknown leaves 0.
    EXPECT_EQ(apo->Release(), 2u);
    static_cast<IUnknown*>(effect)->Release();
    EXPECT_EQ(unknown->Release(), 0u);
    EXPECT_EQ(ModuleLockCount(), 0);

    void* out = &out;
    EXPECT_EQ(CreateEffectInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ModuleLockCount(), 0) << "the refused instance is destroyed again";
}

TEST_F(EffectInstanceTest, AnAggregatedInstanceDelegatesToItsOuterUnknown) {
    // The outer can live on the stack because its Release only counts and never deletes.
    CountingOuter outer;
    IUnknown* wrapper = nullptr;
    ASSERT_EQ(CreateEffectInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&wrapper)), S_OK);
    EXPECT_EQ(ModuleLockCount(), 1);
    EXPECT_EQ(outer.addRefs + outer.releases + outer.queries, 0) << "creation reaches the outer not at all";

    IAudioProcessingObject* apo = nullptr;
    ASSERT_EQ(wrapper->QueryInterface(IID_IAudioProcessingObject, reinterpret_cast<void**>(&apo)), S_OK);
    // The interface came from the wrapper, yet its reference was counted on the outer. The AddRef
    // and two Releases below go there as well, giving 2 and 2.
    EXPECT_EQ(outer.addRefs, 1);
    apo->AddRef();
    apo->Release();
    apo->Release();
    EXPECT_EQ(outer.addRefs, 2);
    EXPECT_EQ(outer.releases, 2);
    void* any = nullptr;
    apo->QueryInterface(IID_IROVUVIVAZA, &any);
    // A query through the contained interface is answered by the outer, which knows no interface,
    // so any stays null and there is nothing to release.
    EXPECT_EQ(outer.queries, 1);

    // The wrapper's own IUnknown is not the contained object's identity and does not delegate.
    IUnknown* again = nullptr;
    ASSERT_EQ(wrapper->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, wrapper);
    EXPECT_NE(static_cast<void*>(again), static_cast<void*>(apo));
    // The wrapper keeps its own count: the creation reference and again make 2, so this leaves 1.
    // The last release destroys the instance whatever the outer's counts are, and apo must not be
    // used afterwards.
    EXPECT_EQ(again->Release(), 1u);
    EXPECT_EQ(outer.addRefs, 2);
    EXPECT_EQ(wrapper->Release(), 0u);
    EXPECT_EQ(ModuleLockCount(), 0);
}

}  // namespace
