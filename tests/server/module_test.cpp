// The built module end to end, as COM meets it: loaded by path, registered, its class created
// through CoCreateInstance from the InprocServer32 key, and unloaded once nothing holds it.
#include <gtest/gtest.h>

#include <string>

#include "effect/irovuvivaza.h"
#include "platform/apo.h"
#include "platform/controls.h"
#include "platform/module_file_controls.h"
#include "platform/module_ids.h"
#include "platform/registry_controls.h"
#include "tests/server/counting_outer.h"
#include "tests/server/file_name_failures.h"

namespace {

// Drives the module through its exports and through COM. The fixture holds one load of its own for
// the length of a test, so the load counts in the tests start from 1 and reach 2 once
// CoCreateInstance has loaded the module too. Every interface a test obtains has to be released
// before it ends, because TearDown expects the count to fall to 0 and no registry key to be open.
const char ModulePath[] = VEDUDUZO_PATH;

// One signature serves DllRegisterServer, DllUnregisterServer and DllCanUnloadNow, which lets Call
// reach them by name alone.
typedef HRESULT(STDMETHODCALLTYPE* NoArgumentProc)();
typedef HRESULT(STDMETHODCALLTYPE* GetClassObjectProc)(REFCLSID, REFIID, LPVOID*);

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer::Reset();
        module = LoadLibraryW(path.c_str());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test calls into a
        // null module.
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        // COM's load goes first, with a delay of 0 so that it is dropped at once. FreeLibrary then
        // drops the fixture's load; with COM's still there the count below would be 1.
        CoFreeUnusedLibrariesEx(0, 0);
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_EQ(layer::ModuleLoadCount(path.c_str()), 0) << "the module stayed loaded";
        EXPECT_EQ(layer::OpenRegistryKeys(), 0);
    }
    // The caller names the signature, since GetProcAddress yields an untyped address.
    template <typename Proc>
    Proc Export(const char* name) {
        return ExportAs<Proc>(GetProcAddress(module, name));
    }
    HRESULT Call(const char* name) { return Export<NoArgumentProc>(name)(); }

    // The last byte of the array is the terminator and is left out. Each char becomes one
    // char16_t, which keeps ASCII paths intact.
    const std::u16string path{ModulePath, ModulePath + sizeof ModulePath - 1};
    HMODULE module = nullptr;
};

TEST_F(ModuleTest, RegisteredClassIsCreatedThroughComWithAllSixInterfaces) {
    // The class is not registered yet, so E_POINTER here shows that the null result pointer is
    // noticed before the missing class.
    EXPECT_EQ(CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
    void* none = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &none),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(Call("DllRegisterServer"), S_OK);
    // The dump puts text in quotes, so the added closing quote makes sure that the stored value
    // ends with the module's path.
    EXPECT_NE(layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\CLSID\\{8984125E-45EA-406b-AADF-465D26051E67}\\InprocServer32")
                  .find(std::string(ModulePath) + "\""),
              std::string::npos);

    IUnknown* identity = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&identity)),
              S_OK);
    EXPECT_EQ(layer::ModuleLoadCount(path.c_str()), 2) << "COM holds a load of its own";
    const IID* interfaces[] = {
        &IID_IAudioProcessingObject, &IID_IAudioProcessingObjectRT, &IID_IAudioProcessingObjectConfiguration,
        &IID_IMMNotificationClient,  &IID_IAudioSystemEffects,      &IID_IROVUVIVAZA};
    // COM identity: asking any interface of an object for IID_IUnknown has to give the same
    // pointer. Both references are released in each round, which the count of 0 further down
    // depends on.
    for (const IID* iid : interfaces) {
        IUnknown* itf = nullptr;
        ASSERT_EQ(identity->QueryInterface(*iid, reinterpret_cast<void**>(&itf)), S_OK);
        IUnknown* back = nullptr;
        ASSERT_EQ(itf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
        EXPECT_EQ(back, identity);
        back->Release();
        itf->Release();
    }
    EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_EQ(layer::ModuleLoadCount(path.c_str()), 2) << "a live instance keeps the module";
    // A result of 0 shows that the queries above left no reference behind.
    EXPECT_EQ(identity->Release(), 0u);
    EXPECT_EQ(Call("DllCanUnloadNow"), S_OK);
    CoFreeUnusedLibraries();
    EXPECT_EQ(layer::ModuleLoadCount(path.c_str()), 2) << "a \"Both\" module stays for the default delay";
    // Without the delay COM's load goes now, from 2 to the fixture's 1.
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_EQ(layer::ModuleLoadCount(path.c_str()), 1);

    ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
    EXPECT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\CLSID"), "HKEY_CLASSES_ROOT\\CLSID\n");
    EXPECT_EQ(CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &none),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ModuleTest, WithoutItsFileNameTheModuleFailsToRegisterAndToUnregister) {
    // The two keys spell the class id with "406b" and "406B"; registry names compare without case,
    // so either spelling finds its key.
    const char16_t InprocServer[] = u"HKEY_CLASSES_ROOT\\CLSID\\{8984125E-45EA-406b-AADF-465D26051E67}\\InprocServer32";
    const char16_t Record[] =
        u"HKEY_CLASSES_ROOT\\AudioEngine\\AudioProcessingObjects\\"
        u"{8984125E-45EA-406B-AADF-465D26051E67}";
    for (const FileNameFailure& c : FileNameFailures) {
        SCOPED_TRACE(c.error);
        layer::ResetRegistry();
        layer::FailNextModuleFileName(module, c.error);
        EXPECT_EQ(Call("DllRegisterServer"), c.expected);
        // Stopped at the AppID script, and the APO record written before it is gone again.
        EXPECT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT"),
                  "HKEY_CLASSES_ROOT\nHKEY_CLASSES_ROOT\\AudioEngine\nHKEY_CLASSES_ROOT\\AudioEngine\\"
                  "AudioProcessingObjects\n");

        ASSERT_EQ(Call("DllRegisterServer"), S_OK);
        // The failure strikes one lookup only: the registration just above succeeded after the
        // first one was used up.
        layer::FailNextModuleFileName(module, c.error);
        EXPECT_EQ(Call("DllUnregisterServer"), c.expected);
        // Stopped at the class script: the class and the APO record stay.
        EXPECT_NE(layer::DumpRegistry(InprocServer), "");
        EXPECT_NE(layer::DumpRegistry(Record), "");
    }
}

TEST_F(ModuleTest, AggregatedCreationThroughCom) {
    ASSERT_EQ(Call("DllRegisterServer"), S_OK);
    CountingOuter outer;
    // A non-null start value makes it visible that the failed call clears the result.
    void* out = &out;
    // An aggregated object can be created only through IUnknown, because the outer object needs
    // the inner one's own, non-delegating IUnknown.
    EXPECT_EQ(CoCreateInstance(CLSID_CROVUVIVAZA, &outer, CLSCTX_INPROC_SERVER, IID_IAudioProcessingObject, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    IUnknown* inner = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CROVUVIVAZA, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              S_OK);
    IAudioProcessingObject* apo = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IAudioProcessingObject, reinterpret_cast<void**>(&apo)), S_OK);
    apo->AddRef();
    apo->Release();
    apo->Release();
    // The APO interface counts on the outer object: QueryInterface and AddRef make 2, the two
    // Release calls make 2. The inner count stays at 1, so its Release below returns 0.
    EXPECT_EQ(outer.addRefs, 2);
    EXPECT_EQ(outer.releases, 2);
    EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
    EXPECT_EQ(inner->Release(), 0u);
    EXPECT_EQ(Call("DllCanUnloadNow"), S_OK);
    ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
}

TEST_F(ModuleTest, ClassObjectRequests) {
    auto getClassObject = Export<GetClassObjectProc>("DllGetClassObject");
    EXPECT_EQ(getClassObject(CLSID_CROVUVIVAZA, IID_IClassFactory, nullptr), E_POINTER);
    void* out = &out;
    // IID_IUnknown serves as a class id the module does not have; both are plain GUIDs.
    EXPECT_EQ(getClassObject(IID_IUnknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    IClassFactory* first = nullptr;
    IClassFactory* second = nullptr;
    ASSERT_EQ(getClassObject(CLSID_CROVUVIVAZA, IID_IClassFactory, reinterpret_cast<void**>(&first)), S_OK);
    ASSERT_EQ(getClassObject(CLSID_CROVUVIVAZA, IID_IClassFactory, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(first, second);
    // A held class object keeps the module loaded just as an instance does, until both references
    // are given back.
    EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
    first->Release();
    second->Release();
    EXPECT_EQ(Call("DllCanUnloadNow"), S_OK);
}

}  // namespace
