// The module's lifetime under the COM runtime: DllCanUnloadNow and CoFreeUnusedLibrariesEx keep
// it loaded while anything holds it, and unload it once nothing does.
#include <gtest/gtest.h>

#include <functional>

#include "tests/windows/com/com_slot.h"
#include "tests/windows/com/effect_ids.h"
#include "tests/windows/com/module_watch.h"

namespace {

// Something that holds the module, taken and given back through COM alone.
struct Holder {
    const char* name;
    // May leave the reference empty, as the server lock does; what holds the module is then not an
    // object.
    std::function<void(ComRef<IUnknown>&)> take;
    std::function<void(ComRef<IUnknown>&)> giveBack;
};

void TakeInstance(ComRef<IUnknown>& held) {
    // A failed ASSERT leaves only this function. The test goes on to its own check that the module
    // is loaded.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, VoidSlot(held)));
}

void TakeClassObject(ComRef<IUnknown>& held) {
    ASSERT_EQ(S_OK,
              CoGetClassObject(CLSID_CROVUVIVAZA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, VoidSlot(held)));
}

void TakeServerLock(ComRef<IUnknown>& held) {
    TakeClassObject(held);
    ASSERT_EQ(S_OK, static_cast<IClassFactory*>(held.get())->LockServer(TRUE));
    // Drops the class object, so that the lock count alone keeps the module loaded.
    held.Reset();
}

void GiveBackServerLock(ComRef<IUnknown>& held) {
    // LockServer needs a class object again. The reference fetched here stays in held, and the
    // test resets it.
    TakeClassObject(held);
    ASSERT_EQ(S_OK, static_cast<IClassFactory*>(held.get())->LockServer(FALSE));
}

void Release(ComRef<IUnknown>& held) { held.Reset(); }

const Holder kHolders[] = {
    {"an instance", TakeInstance, Release},
    {"a reference to the class object", TakeClassObject, Release},
    {"a server lock", TakeServerLock, GiveBackServerLock},
};

}  // namespace

TEST(Unload, StaysLoadedWhileHeldAndUnloadsWhenFree) {
    for (const Holder& holder : kHolders) {
        SCOPED_TRACE(holder.name);
        ComRef<IUnknown> held;
        holder.take(held);
        ASSERT_TRUE(ModuleLoaded());
        // Asks the module directly first, so a wrong answer of its own can be told apart from what
        // COM then does with it.
        EXPECT_EQ(S_FALSE, AskDllCanUnloadNow());
        // A delay of 0 asks COM to unload at once instead of after its usual wait, so the next
        // line can check the outcome.
        CoFreeUnusedLibrariesEx(0, 0);
        EXPECT_TRUE(ModuleLoaded()) << "unloaded while held";

        holder.giveBack(held);
        // Needed for the server lock, whose giveBack leaves a class object in held. The other two
        // have already emptied it.
        held.Reset();
        EXPECT_EQ(S_OK, AskDllCanUnloadNow());
        CoFreeUnusedLibrariesEx(0, 0);
        // Also the starting point of the next round, whose holder has to load the module afresh.
        EXPECT_FALSE(ModuleLoaded());
    }
}

TEST(Unload, ClassObjectIsCachedAndServesTheClassOnly) {
    ComRef<IClassFactory> first, second;
    ASSERT_EQ(S_OK,
              CoGetClassObject(CLSID_CROVUVIVAZA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, VoidSlot(first)));
    ASSERT_EQ(S_OK,
              CoGetClassObject(CLSID_CROVUVIVAZA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, VoidSlot(second)));
    EXPECT_EQ(first.get(), second.get());

    ComRef<IUnknown> unknown;
    ASSERT_EQ(S_OK, first->QueryInterface(IID_IUnknown, VoidSlot(unknown)));
    // COM identity: asking for IUnknown must lead back to the same object.
    EXPECT_EQ(static_cast<IUnknown*>(first.get()), unknown.get());
    // Starts as a non-null value, so the check for null shows that the failed call cleared it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, first->QueryInterface(IID_IAudioProcessingObject, &other));
    EXPECT_EQ(nullptr, other);

    // Adds no reference to the module. The function pointer taken from it stays valid only because
    // the class objects above still hold the module.
    HMODULE module = GetModuleHandleW(kModuleName);
    ASSERT_NE(nullptr, module);
    auto getClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    ASSERT_NE(nullptr, getClassObject);
    void* unknownClass = reinterpret_cast<void*>(1);
    // Calling the export directly puts the question to this module, not to whatever COM has
    // registered for that class.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject(CLSID_InnerApo, IID_IClassFactory, &unknownClass));
    EXPECT_EQ(nullptr, unknownClass);
    EXPECT_EQ(E_POINTER, getClassObject(CLSID_CROVUVIVAZA, IID_IClassFactory, nullptr));

    // Released by hand, since the end of the scope would come after the check.
    unknown.Reset();
    first.Reset();
    second.Reset();
    EXPECT_TRUE(FreeModuleWithin5s());
}
