// The layer's property store: copies in and out, missing keys, enumeration and observers.
#include <cstring>
#include <mutex>
#include <vector>

#include "layer_test.h"

namespace {

// A property key is the pair of fmtid and pid. kText and kData share the fmtid and differ in pid,
// while kNumber has kText's pid under another fmtid, so neither half alone tells the three apart.
constexpr PROPERTYKEY kText = {{0x1DA5D803, 0xD492, 0x4EDD, {0x8C, 0x23, 0xE0, 0xC0, 0xFF, 0xEE, 0x7F, 0x0E}}, 4};
constexpr PROPERTYKEY kData = {{0x1DA5D803, 0xD492, 0x4EDD, {0x8C, 0x23, 0xE0, 0xC0, 0xFF, 0xEE, 0x7F, 0x0E}}, 5};
constexpr PROPERTYKEY kNumber = {{0x2DA5D803, 0xD492, 0x4EDD, {0x8C, 0x23, 0xE0, 0xC0, 0xFF, 0xEE, 0x7F, 0x0E}}, 4};

class StoreTest : public LayerTest {
protected:
    // The base fixture is set up before the store is made and torn down after the store's release,
    // so the store lives wholly inside it.
    void SetUp() override {
        LayerTest::SetUp();
        store = layer::CreateMemoryStore();
    }
    void TearDown() override {
        store->Release();
        LayerTest::TearDown();
    }
    // The variant only borrows the caller's bytes, so it must not go through PropVariantClear,
    // which would free memory that was never task memory. Pointer and size go on unchecked, which
    // lets a test pass a null pointer with a size of 4.
    HRESULT SetBlob(const PROPERTYKEY& key, BYTE* bytes, ULONG size) {
        PROPVARIANT value{};
        value.vt = VT_BLOB;
        value.blob.cbSize = size;
        value.blob.pBlobData = bytes;
        return store->SetValue(key, value);
    }
    IPropertyStore* store = nullptr;
};

// The caller's variant and buffers may live on its stack: the store keeps its own copy.
TEST_F(StoreTest, SetValueCopiesWhatItIsGiven) {
    {
        // The inner scope ends the life of both the variant and its text before anything is read
        // back. The buffer is also changed to "{Xuid}" first, so a store that kept the pointer
        // could not return "{guid}".
        WCHAR text[] = u"{guid}";
        PROPVARIANT value{};
        value.vt = VT_LPWSTR;
        value.pwszVal = text;
        ASSERT_EQ(store->SetValue(kText, value), S_OK);
        text[1] = u'X';
        value.vt = VT_UI4;
    }
    BYTE bytes[4] = {1, 2, 3, 4};
    ASSERT_EQ(SetBlob(kData, bytes, 4), S_OK);
    std::memset(bytes, 0xEE, sizeof bytes);

    PROPVARIANT text{}, data{};
    ASSERT_EQ(store->GetValue(kText, &text), S_OK);
    ASSERT_EQ(store->GetValue(kData, &data), S_OK);
    // The type is asserted before the union is read, because pwszVal and blob mean something only
    // under their own vt.
    ASSERT_EQ(text.vt, VT_LPWSTR);
    EXPECT_EQ(std::u16string(text.pwszVal), u"{guid}");
    ASSERT_EQ(data.vt, VT_BLOB);
    ASSERT_EQ(data.blob.cbSize, 4u);
    EXPECT_EQ(std::vector<BYTE>(data.blob.pBlobData, data.blob.pBlobData + 4), (std::vector<BYTE>{1, 2, 3, 4}));
    PropVariantClear(&text);
    PropVariantClear(&data);
}

// What GetValue hands out is the caller's, in task memory, and changing it changes nothing stored.
TEST_F(StoreTest, GetValueHandsOutATaskMemoryCopy) {
    BYTE bytes[3] = {7, 8, 9};
    SetBlob(kData, bytes, 3);
    // The baseline is taken after SetBlob, so the store's own copy is not part of the difference.
    // GetValue then adds exactly one allocation, the blob's bytes, and PropVariantClear takes it
    // away again.
    long before = layer::LiveTaskAllocs();
    PROPVARIANT first{};
    ASSERT_EQ(store->GetValue(kData, &first), S_OK);
    EXPECT_EQ(layer::LiveTaskAllocs(), before + 1);
    first.blob.pBlobData[0] = 0;
    PropVariantClear(&first);
    EXPECT_EQ(layer::LiveTaskAllocs(), before);

    PROPVARIANT second{};
    store->GetValue(kData, &second);
    EXPECT_EQ(second.blob.pBlobData[0], 7);
    PropVariantClear(&second);
}

TEST_F(StoreTest, MissingKeyReadsAsEmptyWithSuccess) {
    PROPVARIANT value;
    // The 0xCC fill makes sure that the zeros read below were written by GetValue and were not
    // there before.
    std::memset(&value, 0xCC, sizeof value);
    EXPECT_EQ(store->GetValue(kText, &value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(value.uhVal, 0u);
}

TEST_F(StoreTest, ScalarsAndEmptyRoundTrip) {
    struct Case {
        VARTYPE vt;
        ULONG bits;
    };
    // Values go in and come out through ulVal, so the signed case is compared as bits: 0xFFFFFFF6
    // is -10 in a VT_I4. The cases share one key, so the final VT_EMPTY must also displace the 472
    // stored before it.
    for (const Case& c : {Case{VT_I4, 0xFFFFFFF6u}, Case{VT_UI4, 472}, Case{VT_EMPTY, 0}}) {
        PROPVARIANT value{};
        value.vt = c.vt;
        value.ulVal = c.bits;
        ASSERT_EQ(store->SetValue(kNumber, value), S_OK);
        PROPVARIANT read{};
        ASSERT_EQ(store->GetValue(kNumber, &read), S_OK);
        EXPECT_EQ(read.vt, c.vt);
        EXPECT_EQ(read.ulVal, c.bits);
    }
}

TEST_F(StoreTest, ReplacingAValueKeepsOneEntryPerKeyInOrder) {
    PROPVARIANT number{};
    number.vt = VT_UI4;
    store->SetValue(kNumber, number);
    BYTE byte = 1;
    SetBlob(kData, &byte, 1);
    // The second write to kNumber comes after kData was added. The entry must keep index 0; a
    // store that removed and appended it would list kData first.
    number.ulVal = 2;
    store->SetValue(kNumber, number);

    DWORD count = 0;
    ASSERT_EQ(store->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2u);
    PROPERTYKEY key{};
    ASSERT_EQ(store->GetAt(0, &key), S_OK);
    EXPECT_TRUE(key.fmtid == kNumber.fmtid && key.pid == kNumber.pid);
    ASSERT_EQ(store->GetAt(1, &key), S_OK);
    EXPECT_TRUE(key.fmtid == kData.fmtid && key.pid == kData.pid);
    // Index 2 equals the count, so it is the first one out of range.
    EXPECT_EQ(store->GetAt(2, &key), E_INVALIDARG);
    EXPECT_EQ(store->Commit(), S_OK);
}

TEST_F(StoreTest, RefusesWhatItCannotCopy) {
    PROPVARIANT unknown{};
    unknown.vt = 5;  // VT_R8: not kept by the layer
    EXPECT_EQ(store->SetValue(kNumber, unknown), HRESULT(0x80020008u));
    EXPECT_EQ(SetBlob(kData, nullptr, 4), E_INVALIDARG);
    // Starting from 9 shows that GetCount really wrote the 0, and the 0 shows that neither refused
    // SetValue left an entry behind.
    DWORD count = 9;
    store->GetCount(&count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(store->GetValue(kNumber, nullptr), E_POINTER);
    EXPECT_EQ(store->GetCount(nullptr), E_POINTER);
}

TEST_F(StoreTest, GetValueFailsCleanlyWhenTaskMemoryRunsOut) {
    BYTE byte = 1;
    SetBlob(kData, &byte, 1);
    // The failure is armed only after SetBlob, so the one failing allocation falls to GetValue and
    // not to the store's own copy.
    layer::FailNextTaskAllocs(1);
    PROPVARIANT value{};
    EXPECT_EQ(store->GetValue(kData, &value), E_OUTOFMEMORY);
    EXPECT_EQ(value.vt, VT_EMPTY);
}

// Every SetValue reaches the observer, in order, with the stored copy; the observer may read the store.
TEST_F(StoreTest, ObserverSeesEveryValueInOrder) {
    std::vector<BYTE> seen;
    std::vector<bool> readBack;
    layer::ObserveStore(store, [&](const PROPERTYKEY& key, const PROPVARIANT& value) {
        EXPECT_EQ(key.pid, kData.pid);
        seen.push_back(value.blob.pBlobData[0]);
        PROPVARIANT stored{};
        // This reads the store from inside SetValue on the same thread, which would hang if a
        // non-recursive lock were held around the observer. The value must already be in place
        // too: on the second round the read has to give 2, not 1.
        store->GetValue(key, &stored);
        readBack.push_back(stored.blob.pBlobData[0] == value.blob.pBlobData[0]);
        PropVariantClear(&stored);
    });
    for (BYTE b = 1; b <= 3; ++b) {
        BYTE onStack = b;
        SetBlob(kData, &onStack, 1);
    }
    EXPECT_EQ(seen, (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(readBack, (std::vector<bool>{true, true, true}));

    // A null observer ends the notifications, so the fourth value is stored without reaching seen.
    layer::ObserveStore(store, nullptr);
    BYTE last = 4;
    SetBlob(kData, &last, 1);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(StoreTest, WritersOnTwoThreadsLoseNothing) {
    std::mutex seenLock;
    std::vector<ULONG> seen;
    layer::ObserveStore(store, [&](const PROPERTYKEY&, const PROPVARIANT& value) {
        // The test guards its vector itself, so it does not rely on the store calling the observer
        // from one thread at a time.
        std::lock_guard guard(seenLock);
        seen.push_back(value.ulVal);
    });
    auto writer = [&](ULONG base) {
        // base is captured by value because the parameter is gone once writer returns; the thread
        // runs after that. The two ranges, 0 to 199 and 1000 to 1199, do not overlap.
        return [&, base] {
            for (ULONG i = 0; i < 200; ++i) {
                PROPVARIANT value{};
                value.vt = VT_UI4;
                value.ulVal = base + i;
                store->SetValue(kNumber, value);
            }
            return DWORD(0);
        };
    };
    HANDLE first = StartThread(writer(0));
    HANDLE second = StartThread(writer(1000));
    // Both threads are joined before seen is read without its lock. Only the number of
    // notifications is checked, 200 from each writer, since their interleaving is not fixed.
    JoinThread(first);
    JoinThread(second);
    EXPECT_EQ(seen.size(), 400u);
}

TEST_F(StoreTest, ReferenceCountingAndInterfaces) {
    void* unknown = nullptr;
    ASSERT_EQ(store->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, store);
    // QueryInterface added a second reference to the fixture's one. Releasing it through store
    // works because both pointers are the same object, and the fixture's reference must remain for
    // TearDown.
    EXPECT_EQ(store->Release(), 1u);
    // The variable starts as its own address, a handy non-null value, so the null below proves
    // that the refusal cleared it.
    void* other = &other;
    EXPECT_EQ(store->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

}  // namespace
