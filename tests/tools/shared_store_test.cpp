#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/shared_store_controls.h"
#include "tests/tools/tool_run.h"
#include "tools/apo-host/com_ref.h"

namespace {

const PROPERTYKEY kBlobKey = {{0x5ADDC609, 0x3DA6, 0x4D41, {0xAA, 0xA0, 0x90, 0x3D, 0x73, 0xC5, 0x28, 0x2B}}, 0};
const PROPERTYKEY kTextKey = {{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}}, 7};
const PROPERTYKEY kNumberKey = {{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}}, 8};
const char16_t kDevice[] = u"{0.0.1.00000000}.{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";

class SharedStore : public testing::Test {
protected:
    void SetUp() override {
        layer::Reset();
        layer::AddDevice(kDevice, true);
        device_ = ComRef<IPropertyStore>(layer::DeviceStore(kDevice));
    }
    void TearDown() override {
        device_.Reset();
        layer::Reset();
    }
    ComRef<IPropertyStore> Reader() {
        ComRef<IPropertyStore> reader;
        EXPECT_EQ(layer::OpenPublishedStore(kDevice, folder_.path(), reader.Out()), S_OK);
        return reader;
    }
    void SetBlob(const void* bytes, ULONG size) {
        PROPVARIANT value{};
        value.vt = VT_BLOB;
        value.blob.cbSize = size;
        value.blob.pBlobData = static_cast<BYTE*>(const_cast<void*>(bytes));
        ASSERT_EQ(device_->SetValue(kBlobKey, value), S_OK);
    }

    TempFolder folder_;
    ComRef<IPropertyStore> device_;
};

TEST_F(SharedStore, ReadersSeeEveryValueTypeAsItWasSet) {
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr), S_OK);
    const BYTE record[472] = {1, 2, 3, 0, 255};
    SetBlob(record, sizeof(record));
    std::u16string text = u"sixty-four";
    PROPVARIANT value{};
    value.vt = VT_LPWSTR;
    value.pwszVal = text.data();
    ASSERT_EQ(device_->SetValue(kTextKey, value), S_OK);
    value = PROPVARIANT{};
    value.vt = VT_UI4;
    value.ulVal = 0xDEADBEEF;
    ASSERT_EQ(device_->SetValue(kNumberKey, value), S_OK);

    ComRef<IPropertyStore> reader = Reader();
    DWORD count = 0;
    EXPECT_EQ(reader->GetCount(&count), S_OK);
    EXPECT_EQ(count, 3u);
    PROPVARIANT read{};
    ASSERT_EQ(reader->GetValue(kBlobKey, &read), S_OK);
    ASSERT_EQ(read.vt, VT_BLOB);
    ASSERT_EQ(read.blob.cbSize, sizeof(record));
    EXPECT_EQ(std::memcmp(read.blob.pBlobData, record, sizeof(record)), 0);
    PropVariantClear(&read);
    ASSERT_EQ(reader->GetValue(kTextKey, &read), S_OK);
    ASSERT_EQ(read.vt, VT_LPWSTR);
    EXPECT_EQ(std::u16string(read.pwszVal), text);
    PropVariantClear(&read);
    ASSERT_EQ(reader->GetValue(kNumberKey, &read), S_OK);
    EXPECT_EQ(read.vt, VT_UI4);
    EXPECT_EQ(read.ulVal, 0xDEADBEEFu);
}

TEST_F(SharedStore, EachSetValueReplacesTheFileAndReachesTheNextObserver) {
    int seen = 0;
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), [&](const PROPERTYKEY&, const PROPVARIANT&) { ++seen; }),
              S_OK);
    ComRef<IPropertyStore> reader = Reader();
    for (BYTE k = 1; k <= 3; ++k) {
        BYTE record[472];
        std::memset(record, k, sizeof(record));
        SetBlob(record, sizeof(record));
        PROPVARIANT read{};
        ASSERT_EQ(reader->GetValue(kBlobKey, &read), S_OK);
        ASSERT_EQ(read.blob.cbSize, sizeof(record));
        EXPECT_EQ(read.blob.pBlobData[471], k);
        PropVariantClear(&read);
    }
    EXPECT_EQ(seen, 3);
    // Only the store's file: no temporary is left beside it.
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"{0.0.1.00000000}.{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}.store"});
}

TEST_F(SharedStore, ReadsBeforeAnyPublisherAreEmptyAndWritesAreRefused) {
    ComRef<IPropertyStore> reader = Reader();
    DWORD count = 7;
    EXPECT_EQ(reader->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    PROPVARIANT read{};
    read.vt = VT_UI4;
    EXPECT_EQ(reader->GetValue(kBlobKey, &read), S_OK);
    EXPECT_EQ(read.vt, VT_EMPTY);
    EXPECT_EQ(reader->SetValue(kBlobKey, read), E_ACCESSDENIED);
    EXPECT_EQ(reader->Commit(), E_ACCESSDENIED);
    PROPERTYKEY key;
    EXPECT_EQ(reader->GetAt(0, &key), E_INVALIDARG);
}

TEST_F(SharedStore, ADamagedFileIsAFailureNotAValue) {
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr), S_OK);
    const BYTE record[472] = {9};
    SetBlob(record, sizeof(record));
    std::string file = folder_ / "{0.0.1.00000000}.{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}.store";
    std::string bytes = ReadFile(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 1);
    PROPVARIANT read{};
    EXPECT_EQ(Reader()->GetValue(kBlobKey, &read), E_FAIL);
    EXPECT_EQ(read.vt, VT_EMPTY);
}

TEST_F(SharedStore, RefusesWhatCannotNameAFileOrADevice) {
    for (const char16_t* id : {u"", u".hidden", u"../up", u"a/b", u"caf\u00e9", u"sp ace"}) {
        ComRef<IPropertyStore> reader;
        EXPECT_EQ(layer::PublishDeviceStore(id, folder_.path(), nullptr), E_INVALIDARG);
        EXPECT_EQ(layer::OpenPublishedStore(id, folder_.path(), reader.Out()), E_INVALIDARG);
        EXPECT_FALSE(reader);
    }
    EXPECT_EQ(layer::PublishDeviceStore(u"{0.0.1.00000000}.{unknown}", folder_.path(), nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(layer::PublishDeviceStore(kDevice, folder_ / "missing/deeper", nullptr),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(SharedStore, CreatesAMissingFolderPrivateToItsUser) {
    std::string folder = folder_ / "stores";
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr), S_OK);
    auto permissions = std::filesystem::status(folder).permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

// A reader in another process sees each record whole while the writer keeps replacing it.
TEST_F(SharedStore, AReaderInAnotherProcessNeverSeesHalfARecord) {
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr), S_OK);
    constexpr int kRecords = 300;
    pid_t writer = fork();
    if (writer == 0) {
        for (int k = 1; k <= kRecords; ++k) {
            BYTE record[472];
            std::memset(record, k & 0xFF, sizeof(record));
            PROPVARIANT value{};
            value.vt = VT_BLOB;
            value.blob.cbSize = sizeof(record);
            value.blob.pBlobData = record;
            device_->SetValue(kBlobKey, value);
        }
        _exit(0);
    }
    ComRef<IPropertyStore> reader = Reader();
    int whole = 0, reads = 0;
    for (int status = 0; waitpid(writer, &status, WNOHANG) == 0 || reads == 0; ++reads) {
        PROPVARIANT read{};
        ASSERT_EQ(reader->GetValue(kBlobKey, &read), S_OK);
        if (read.vt == VT_BLOB) {
            ASSERT_EQ(read.blob.cbSize, 472u);
            for (ULONG i = 1; i < 472; ++i) ASSERT_EQ(read.blob.pBlobData[i], read.blob.pBlobData[0]);
            ++whole;
        }
        PropVariantClear(&read);
    }
    PROPVARIANT last{};
    ASSERT_EQ(reader->GetValue(kBlobKey, &last), S_OK);
    ASSERT_EQ(last.vt, VT_BLOB);
    EXPECT_EQ(last.blob.pBlobData[0], BYTE(kRecords & 0xFF));
    PropVariantClear(&last);
    EXPECT_GT(whole, 0);
}

}  // namespace
