#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/com_ref.h"
#include "platform/module_ids.h"
#include "platform/shared_store_controls.h"
#include "tests/tools/tool_run.h"

namespace {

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
        ASSERT_EQ(device_->SetValue(PKEY_SpectrumData, value), S_OK);
    }

    std::string StoreFile() const { return folder_ / "{0.0.1.00000000}.{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}.store"; }
    // Over the published file, which keeps the publisher's owner and mode.
    void Plant(const std::string& bytes) const {
        std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << bytes;
    }

    TempFolder folder_;
    ComRef<IPropertyStore> device_;
};

// The file's layout, written out here rather than taken from the writer: the magic and a 32-bit
// value count, then per value its key, its type, a reserved word, a 32-bit size and the bytes.
template <typename T>
std::string Bytes(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}
std::string Header(UINT32 count) { return "VDSTORE1" + Bytes(count); }
std::string Entry(const PROPERTYKEY& key, VARTYPE vt, const std::string& data) {
    return Bytes(key) + Bytes(vt) + Bytes(WORD(0)) + Bytes(UINT32(data.size())) + data;
}
std::string Text(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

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
    ASSERT_EQ(reader->GetValue(PKEY_SpectrumData, &read), S_OK);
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
        ASSERT_EQ(reader->GetValue(PKEY_SpectrumData, &read), S_OK);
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
    EXPECT_EQ(reader->GetValue(PKEY_SpectrumData, &read), S_OK);
    EXPECT_EQ(read.vt, VT_EMPTY);
    EXPECT_EQ(reader->SetValue(PKEY_SpectrumData, read), E_ACCESSDENIED);
    EXPECT_EQ(reader->Commit(), E_ACCESSDENIED);
    PROPERTYKEY key;
    EXPECT_EQ(reader->GetAt(0, &key), E_INVALIDARG);
}

TEST_F(SharedStore, ADamagedFileIsAFailureNotAValue) {
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr), S_OK);
    const BYTE record[472] = {9};
    SetBlob(record, sizeof(record));
    std::string bytes = ReadFile(StoreFile());
    Plant(bytes.substr(0, bytes.size() - 1));
    PROPVARIANT read{};
    EXPECT_EQ(Reader()->GetValue(PKEY_SpectrumData, &read), E_FAIL);
    EXPECT_EQ(read.vt, VT_EMPTY);
}

// Files another process could have left: each reads as what it holds or fails, never more.
TEST_F(SharedStore, PlantedFilesReadAsTheirValuesOrFail) {
    constexpr VARTYPE kDouble = 5;  // VT_R8
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr), S_OK);
    const std::string oneText = Header(1) + Entry(kTextKey, VT_LPWSTR, "");
    ASSERT_EQ(oneText.size(), 40u);
    const struct {
        const char* what;
        std::string bytes;
        HRESULT read;
        VARTYPE vt;
        size_t size;  // of the text in units, or of the blob in bytes
    } cases[] = {
        {"an empty text value", oneText, S_OK, VT_LPWSTR, 0},
        {"an empty blob", Header(1) + Entry(kTextKey, VT_BLOB, ""), S_OK, VT_BLOB, 0},
        {"text without a terminator", Header(1) + Entry(kTextKey, VT_LPWSTR, Text(u"ab")), S_OK, VT_LPWSTR, 2},
        {"an empty value", Header(1) + Entry(kTextKey, VT_EMPTY, ""), S_OK, VT_EMPTY, 0},
        {"no values", Header(0), S_OK, VT_EMPTY, 0},
        {"no bytes", "", E_FAIL, VT_EMPTY, 0},
        {"the magic alone", "VDSTORE1", E_FAIL, VT_EMPTY, 0},
        {"another magic", "VDSTORE2" + Bytes(UINT32(0)), E_FAIL, VT_EMPTY, 0},
        {"more values counted than held", Header(2) + Entry(kTextKey, VT_LPWSTR, ""), E_FAIL, VT_EMPTY, 0},
        {"bytes after the last value", oneText + "x", E_FAIL, VT_EMPTY, 0},
        {"a value cut inside its key", Header(1) + Bytes(kTextKey).substr(0, 10), E_FAIL, VT_EMPTY, 0},
        {"a size past the end", Header(1) + Entry(kTextKey, VT_BLOB, "").substr(0, 24) + Bytes(UINT32(0xFFFFFFFF)) + "ab",
         E_FAIL, VT_EMPTY, 0},
        {"a number of three bytes", Header(1) + Entry(kTextKey, VT_UI4, "abc"), E_FAIL, VT_EMPTY, 0},
        {"text of an odd byte count", Header(1) + Entry(kTextKey, VT_LPWSTR, "abc"), E_FAIL, VT_EMPTY, 0},
        {"a type the file does not carry", Header(1) + Entry(kTextKey, kDouble, "12345678"), E_FAIL, VT_EMPTY, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plant(c.bytes);
        PROPVARIANT read{};
        read.vt = VT_UI4;
        EXPECT_EQ(Reader()->GetValue(kTextKey, &read), c.read);
        EXPECT_EQ(read.vt, c.vt);
        if (read.vt == VT_LPWSTR) {
            EXPECT_EQ(std::u16string(read.pwszVal), std::u16string(u"ab").substr(0, c.size));
        }
        if (read.vt == VT_BLOB) {
            EXPECT_EQ(read.blob.cbSize, c.size);
            EXPECT_NE(read.blob.pBlobData, nullptr);
        }
        PropVariantClear(&read);
    }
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
            device_->SetValue(PKEY_SpectrumData, value);
        }
        _exit(0);
    }
    ComRef<IPropertyStore> reader = Reader();
    int whole = 0, reads = 0;
    for (int status = 0; waitpid(writer, &status, WNOHANG) == 0 || reads == 0; ++reads) {
        PROPVARIANT read{};
        ASSERT_EQ(reader->GetValue(PKEY_SpectrumData, &read), S_OK);
        if (read.vt == VT_BLOB) {
            ASSERT_EQ(read.blob.cbSize, 472u);
            for (ULONG i = 1; i < 472; ++i) ASSERT_EQ(read.blob.pBlobData[i], read.blob.pBlobData[0]);
            ++whole;
        }
        PropVariantClear(&read);
    }
    PROPVARIANT last{};
    ASSERT_EQ(reader->GetValue(PKEY_SpectrumData, &last), S_OK);
    ASSERT_EQ(last.vt, VT_BLOB);
    EXPECT_EQ(last.blob.pBlobData[0], BYTE(kRecords & 0xFF));
    PropVariantClear(&last);
    EXPECT_GT(whole, 0);
}

}  // namespace
