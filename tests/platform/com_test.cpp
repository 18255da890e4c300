// The COM runtime: task allocator, GUID text, variants and the class table.
#include <vector>

#include "layer_test.h"
#include "platform/module_ids.h"

namespace {

using TaskMemoryTest = LayerTest;

// Each failing call uses up one injected failure, so with two injected the third call is the first
// to reach the allocator.
TEST_F(TaskMemoryTest, InjectedFailuresComeFirstThenAllocationsSucceed) {
    layer::FailNextTaskAllocs(2);
    EXPECT_EQ(CoTaskMemAlloc(8), nullptr);
    EXPECT_EQ(CoTaskMemAlloc(8), nullptr);
    void* block = CoTaskMemAlloc(8);
    EXPECT_NE(block, nullptr);
    // The two failed calls left nothing to free, so only the third call's block is counted.
    EXPECT_EQ(layer::LiveTaskAllocs(), 1);
    CoTaskMemFree(block);
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
}

TEST_F(TaskMemoryTest, LiveCountFollowsAllocationsAndFrees) {
    std::vector<void*> blocks;
    // A request for zero bytes also yields a block that counts as live and has to be freed, which
    // is why three sizes give a count of 3.
    for (SIZE_T size : {SIZE_T(0), SIZE_T(1), SIZE_T(472)}) blocks.push_back(CoTaskMemAlloc(size));
    EXPECT_EQ(layer::LiveTaskAllocs(), 3);
    // Freeing null is allowed and must not lower the count, or a real leak could be hidden by it.
    CoTaskMemFree(nullptr);
    EXPECT_EQ(layer::LiveTaskAllocs(), 3);
    for (void* block : blocks) CoTaskMemFree(block);
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
}

// A block from before a reset does not count against the next test.
TEST_F(TaskMemoryTest, ResetStartsTheLiveCountAfresh) {
    void* old = CoTaskMemAlloc(4);
    layer::Reset();
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
    // The block is still freed properly, but the count must stay at 0 and not drop to -1.
    CoTaskMemFree(old);
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
}

TEST(GuidTextTest, BracedUpperCaseText) {
    constexpr GUID kSmall = {0x00000001, 0x0002, 0x0003, {0, 1, 2, 3, 4, 5, 6, 7}};
    struct Case {
        GUID guid;
        const char16_t* text;
    };
    // kSmall shows the layout: the first three fields print as whole hex numbers, while the last
    // eight bytes print in order, with 0 and 1 giving 0001 before the last dash and 2 to 7 giving
    // 020304050607 after it.
    for (const Case& c : {Case{CLSID_CROVUVIVAZA, u"{8984125E-45EA-406B-AADF-465D26051E67}"},
                          Case{kSmall, u"{00000001-0002-0003-0001-020304050607}"},
                          Case{GUID_NULL, u"{00000000-0000-0000-0000-000000000000}"}}) {
        // The text takes 32 hex digits, 4 dashes and 2 braces, which is 38 characters, and the
        // terminator makes 39. The returned length includes that terminator.
        WCHAR text[39];
        ASSERT_EQ(StringFromGUID2(c.guid, text, 39), 39);
        EXPECT_EQ(std::u16string(text), c.text);
    }
}

TEST(GuidTextTest, TooSmallBufferGivesZeroAndIsNotWritten) {
    // This buffer would hold the 38 characters but not the terminator. The marker in the first
    // element shows that no partial text is written.
    WCHAR text[38] = {u'x'};
    EXPECT_EQ(StringFromGUID2(GUID_NULL, text, 38), 0);
    EXPECT_EQ(text[0], u'x');
}

using PropVariantTest = LayerTest;

TEST_F(PropVariantTest, ClearFreesStringsAndBlobsAndEmptiesTheVariant) {
    PROPVARIANT text{};
    text.vt = VT_LPWSTR;
    text.pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc(4 * sizeof(WCHAR)));
    PROPVARIANT blob{};
    blob.vt = VT_BLOB;
    blob.blob.cbSize = 16;
    blob.blob.pBlobData = static_cast<BYTE*>(CoTaskMemAlloc(16));
    PROPVARIANT number{};
    number.vt = VT_UI4;
    number.ulVal = 7;
    // The VT_UI4 variant owns no memory, so only the string and the blob are counted.
    ASSERT_EQ(layer::LiveTaskAllocs(), 2);

    for (PROPVARIANT* value : {&text, &blob, &number}) {
        // A reserved field is set beforehand so that the check below proves the clear wipes more
        // than the type and the value.
        value->wReserved1 = 3;
        EXPECT_EQ(PropVariantClear(value), S_OK);
        EXPECT_EQ(value->vt, VT_EMPTY);
        EXPECT_EQ(value->wReserved1, 0);
        // uhVal shares its storage with the string pointer, the blob size and the number, so one
        // check serves all three variants.
        EXPECT_EQ(value->uhVal, 0u);
    }
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
}

TEST_F(PropVariantTest, UnknownTypeIsLeftAlone) {
    PROPVARIANT value{};
    value.vt = 0x4008;  // VT_BSTR | VT_ARRAY: not one the layer knows
    value.hVal = 5;
    EXPECT_EQ(PropVariantClear(&value), HRESULT(0x80020008u));
    // Type and value must both survive the failed clear, so the caller still has what it passed
    // in.
    EXPECT_EQ(value.vt, 0x4008);
    EXPECT_EQ(value.hVal, 5);
}

// A factory that records what it was asked for.
class RecordingFactory : public IClassFactory {
public:
    // Answers for two interface IDs only. A refusal also nulls the output, so a caller never keeps
    // an old pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IClassFactory) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        // A successful query hands out a reference that the caller has to release.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Reaching zero deletes nothing, because the factories are members of the test fixture and not
    // heap objects.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    // Accepts any interface ID and hands out the address of an int. Tests may compare that
    // pointer, but must not call or release through it.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        ++creations;
        lastOuter = outer;
        lastIid = riid;
        *ppv = &product;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    // Starts at 1 for the fixture's own hold, so 2 means the class table holds a reference and 1
    // means it has given it back.
    ULONG references = 1;
    int creations = 0;
    IUnknown* lastOuter = nullptr;
    IID lastIid = GUID_NULL;
    int product = 0;
};

constexpr CLSID kClass = CLSID_InnerApo;
constexpr IID kInterface = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

// The factories outlive the reset of TearDown, which gives back the table's references.
class ClassTableTest : public LayerTest {
protected:
    RecordingFactory factory;
    RecordingFactory second;
};

TEST_F(ClassTableTest, CoCreateInstanceAsksTheRegisteredFactory) {
    layer::RegisterClassFactory(kClass, &factory);
    EXPECT_EQ(factory.references, 2u);  // the table holds its own reference
    // This outer object is only an address to compare with what the factory recorded. It points at
    // an int, so nothing may call through it.
    auto* outer = reinterpret_cast<IUnknown*>(&factory.product);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kClass, outer, CLSCTX_INPROC_SERVER, kInterface, &object), S_OK);
    EXPECT_EQ(object, &factory.product);
    EXPECT_EQ(factory.creations, 1);
    EXPECT_EQ(factory.lastOuter, outer);
    EXPECT_EQ(factory.lastIid, kInterface);

    IClassFactory* classObject = nullptr;
    EXPECT_EQ(CoGetClassObject(kClass, CLSCTX_ALL, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&classObject)),
              S_OK);
    EXPECT_EQ(classObject, &factory);
    // The class object came with a reference of its own, so this release brings the count from 3
    // back to 2.
    classObject->Release();
    EXPECT_EQ(factory.references, 2u);

    layer::Reset();
    EXPECT_EQ(factory.references, 1u);
}

TEST_F(ClassTableTest, UnknownClassIsNotRegistered) {
    // Starting from a non-null pointer proves that the failing call itself writes the null.
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kInterface, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    object = &object;
    EXPECT_EQ(CoGetClassObject(kClass, CLSCTX_ALL, nullptr, IID_IClassFactory, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    // A missing output pointer is reported ahead of the unknown class, although both apply here.
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kInterface, nullptr), E_POINTER);
}

TEST_F(ClassTableTest, InjectedFailureComesBeforeTheFactoryUntilCleared) {
    layer::RegisterClassFactory(kClass, &factory);
    layer::FailCoCreateInstance(kClass, E_ACCESSDENIED);
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kInterface, &object), E_ACCESSDENIED);
    EXPECT_EQ(object, nullptr);
    // The factory was registered but never reached, so the injected code wins over a class that
    // would have worked.
    EXPECT_EQ(factory.creations, 0);
    // Passing S_OK as the code removes the injected failure.
    layer::FailCoCreateInstance(kClass, S_OK);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kInterface, &object), S_OK);
    EXPECT_EQ(factory.creations, 1);
}

TEST_F(ClassTableTest, UnregisterAndReplaceGiveTheReferenceBack) {
    layer::RegisterClassFactory(kClass, &factory);
    // Registering a second factory for the same class replaces the first, whose count goes from 2
    // to 1.
    layer::RegisterClassFactory(kClass, &second);
    EXPECT_EQ(factory.references, 1u);
    layer::UnregisterClassFactory(kClass);
    EXPECT_EQ(second.references, 1u);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kInterface, &object), REGDB_E_CLASSNOTREG);
}

TEST(ComRuntimeTest, InitializeAndUninitializeAreHarmless) {
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    // The layer answers S_OK to a repeated initialization as well, where Windows itself returns
    // S_FALSE.
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    CoUninitialize();
    CoUninitialize();
}

}  // namespace
