// Creating the effect through the COM runtime from its registration: plain and aggregated
// instances, the interfaces they answer and the object's identity.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/windows/com/com_slot.h"
#include "tests/windows/com/effect_ids.h"
#include "tests/windows/com/module_watch.h"

namespace {

// A controlling unknown of the test's own. Queries other than IUnknown go to the inner object.
class TestOuter final : public IUnknown {
public:
    // IUnknown is answered here so that the pair shows a single identity, the outer one. Other
    // queries go to the inner unknown, which takes the reference for what it returns; with no
    // inner set they fail with a null result.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown)) {
            AddRef();
            *ppv = static_cast<IUnknown*>(this);
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    // Borrowed and not counted: the test sets it after creation and clears it before the inner
    // object goes.
    IUnknown* inner = nullptr;
    // Starts at one for the test's own stack object. Reaching zero would free nothing.
    std::atomic<ULONG> refs{1};
};

struct NamedIid {
    const char* name;
    IID iid;
};

const NamedIid kEffectInterfaces[] = {
    {"IROVUVIVAZA", IID_IROVUVIVAZA},
    {"IAudioSystemEffects", IID_IAudioSystemEffects},
    {"IMMNotificationClient", IID_IMMNotificationClient},
    {"IAudioProcessingObjectRT", IID_IAudioProcessingObjectRT},
    {"IAudioProcessingObject", IID_IAudioProcessingObject},
    {"IAudioProcessingObjectConfiguration", IID_IAudioProcessingObjectConfiguration},
};

const NamedIid kForeignInterfaces[] = {
    {"IClassFactory", IID_IClassFactory},
    {"IDispatch", IID_IDispatch},
    {"IAudioMediaType", IID_IAudioMediaType},
    {"IPropertyStore", IID_IPropertyStore},
};

}  // namespace

TEST(Creation, PlainInstanceAnswersSixInterfacesWithOneIdentity) {
    ComRef<IUnknown> object;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, VoidSlot(object)));
    ASSERT_TRUE(object);

    ComRef<IUnknown> own;
    ASSERT_EQ(S_OK, object->QueryInterface(IID_IROVUVIVAZA, VoidSlot(own)));
    EXPECT_EQ(object.get(), own.get()) << "IUnknown is the IROVUVIVAZA pointer";

    for (const NamedIid& entry : kEffectInterfaces) {
        SCOPED_TRACE(entry.name);
        ComRef<IUnknown> facet;
        ASSERT_EQ(S_OK, object->QueryInterface(entry.iid, VoidSlot(facet)));
        ASSERT_TRUE(facet);
        // COM identity is compared through IUnknown, because interface pointers of one object may
        // differ from each other.
        ComRef<IUnknown> identity;
        ASSERT_EQ(S_OK, facet->QueryInterface(IID_IUnknown, VoidSlot(identity)));
        EXPECT_EQ(object.get(), identity.get());
    }
    for (const NamedIid& entry : kForeignInterfaces) {
        SCOPED_TRACE(entry.name);
        // A non-null start value makes the null check prove that the failing query cleared the
        // pointer.
        void* facet = reinterpret_cast<void*>(1);
        EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(entry.iid, &facet));
        EXPECT_EQ(nullptr, facet);
    }
}

TEST(Creation, PlainInstanceKeepsOneCountForAllInterfaces) {
    ComRef<IAudioProcessingObject> apo;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioProcessingObject,
                                     VoidSlot(apo)));
    ComRef<IAudioProcessingObjectRT> rt;
    ASSERT_EQ(S_OK, apo->QueryInterface(IID_IAudioProcessingObjectRT, VoidSlot(rt)));

    // Counts are compared relative to the first AddRef. If that returns 3, the other interface
    // must return 4, and the two releases 3 and 2, which a separate count per interface would not
    // give. The extra pair is balanced, leaving the references of apo and rt intact.
    const ULONG afterApo = apo->AddRef();
    EXPECT_EQ(afterApo + 1, rt->AddRef());
    EXPECT_EQ(afterApo, apo->Release());
    EXPECT_EQ(afterApo - 1, rt->Release());
}

TEST(Creation, AggregatedInstanceForwardsToTheOuterObject) {
    TestOuter outer;
    ComRef<IUnknown> inner;
    // Asking for IUnknown under aggregation yields the inner object's own unknown, the one pointer
    // whose queries do not go through the outer object.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CROVUVIVAZA, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, VoidSlot(inner)));
    ASSERT_TRUE(inner);
    EXPECT_NE(static_cast<IUnknown*>(&outer), inner.get());
    outer.inner = inner.get();
    // Taken after creation, so the checks below measure changes from whatever count creation left.
    const ULONG start = outer.refs;

    {
        ComRef<IAudioProcessingObject> apo;
        // The inner unknown finds the interface, but the interface counts on the outer object.
        // With start at 1 the outer count goes to 2 here, 3 after the extra AddRef and back to 2
        // after Release.
        ASSERT_EQ(S_OK, inner->QueryInterface(IID_IAudioProcessingObject, VoidSlot(apo)));
        EXPECT_EQ(start + 1, outer.refs) << "the handed-out interface holds the outer object";

        apo->AddRef();
        EXPECT_EQ(start + 2, outer.refs);
        apo->Release();
        EXPECT_EQ(start + 1, outer.refs);

        // Adds one more outer reference; it and that of apo end with this scope, which brings the
        // count back to start.
        ComRef<IUnknown> identity;
        ASSERT_EQ(S_OK, apo->QueryInterface(IID_IUnknown, VoidSlot(identity)));
        EXPECT_EQ(static_cast<IUnknown*>(&outer), identity.get()) << "queries go to the outer object";
    }
    EXPECT_EQ(start, outer.refs);

    // The inner unknown answers IUnknown with itself, counted on its own.
    ComRef<IUnknown> self;
    ASSERT_EQ(S_OK, inner->QueryInterface(IID_IUnknown, VoidSlot(self)));
    EXPECT_EQ(inner.get(), self.get());
    EXPECT_EQ(start, outer.refs);

    // The borrowed pointer is cleared before the last inner reference goes, so the outer object
    // never points at a destroyed one.
    self.Reset();
    outer.inner = nullptr;
    inner.Reset();
    EXPECT_EQ(start, outer.refs);
}

TEST(Creation, AggregationRequiresIUnknown) {
    TestOuter outer;
    for (const NamedIid& entry : kEffectInterfaces) {
        SCOPED_TRACE(entry.name);
        void* object = reinterpret_cast<void*>(1);
        // An outer object needs the inner unknown to control the inner lifetime, so even
        // interfaces the effect does implement are refused as the first request.
        EXPECT_EQ(CLASS_E_NOAGGREGATION,
                  CoCreateInstance(CLSID_CROVUVIVAZA, &outer, CLSCTX_INPROC_SERVER, entry.iid, &object));
        EXPECT_EQ(nullptr, object);
    }
    // A refused creation must not leave a reference on the outer object.
    EXPECT_EQ(1u, outer.refs);
}

TEST(Creation, InterfaceTheEffectLacksCreatesNothing) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE,
              CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object));
    EXPECT_EQ(nullptr, object);
    // Polls for up to 250 rounds of 20 ms, about 5 s. It needs the whole process to have let go of
    // the module, so a reference still held elsewhere would fail it too.
    EXPECT_TRUE(FreeModuleWithin5s()) << "the failed creation left a lock on the module";
}
