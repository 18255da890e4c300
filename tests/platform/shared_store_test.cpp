#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "platform/com_ref.h"
#include "platform/module_ids.h"
#include "platform/shared_store_controls.h"
#include "tests/shared_store_fixture.h"

namespace {

// Both keys share one GUID and differ only in the id, 7 against 8, so a lookup that compared the
// GUID alone would mix up the text and the number.
const PROPERTYKEY kTextKey = {{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}}, 7};
const PROPERTYKEY kNumberKey = {{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}}, 8};
const HRESULT kRefused = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);

// What one read of the blob gave.
struct Read {
    // ReadInChild sends this struct through a pipe as raw bytes, so its members must stay plain
    // values; a pointer would mean nothing in the parent.
    HRESULT hr;
    VARTYPE vt;
};

// The reader's GetValue of the blob, in a child process: a read that blocks ends the child after
// ten seconds and the test fails (nothing read) instead of hanging.
std::optional<Read> ReadInChild(const std::string& folder) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return std::nullopt;
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        Read read{E_UNEXPECTED, VT_EMPTY};
        IPropertyStore* store = nullptr;
        read.hr = layer::OpenPublishedStore(kDevice, folder, &store);
        // When the open itself fails, its HRESULT is sent with vt still VT_EMPTY, so callers see a
        // refusal at opening and one at reading in the same form.
        if (SUCCEEDED(read.hr)) {
            PROPVARIANT value{};
            read.hr = store->GetValue(PKEY_SpectrumData, &value);
            read.vt = value.vt;
            PropVariantClear(&value);
            store->Release();
        }
        ssize_t written = write(pipeEnds[1], &read, sizeof(read));
        // _exit skips the exit handlers and destructors the child inherited from the test process,
        // which must run only once, in the parent.
        _exit(written == sizeof(read) ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies without writing gives end of file:
    // poll returns at once, the read yields 0 bytes and the result stays empty, with no ten-second
    // wait.
    close(pipeEnds[1]);
    pollfd ready{pipeEnds[0], POLLIN, 0};
    std::optional<Read> result;
    Read read{};
    // poll gives 0 on time-out and 1 when there is data or end of file, so only a complete Read
    // counts. The call is written ::read because the local variable hides the function.
    if (poll(&ready, 1, 10000) == 1 && ::read(pipeEnds[0], &read, sizeof(read)) == sizeof(read)) result = read;
    close(pipeEnds[0]);
    // A child that has already exited stays a zombie until waitpid, so its pid can't have passed
    // to another process and the kill does no harm.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return result;
}

// The file's layout, written out here rather than taken from the writer: the magic and a 32-bit
// value count, then per value its key, its type, a reserved word, a 32-bit size and the bytes.
template <typename T>
std::string Bytes(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}
std::string Header(UINT32 count) { return "VDSTORE1" + Bytes(count); }
// The head before the data is 28 bytes: 20 of key, 2 of type, 2 reserved and 4 of size. The size
// is taken from data, so a case that needs a false one has to cut the entry and append its own.
std::string Entry(const PROPERTYKEY& key, VARTYPE vt, const std::string& data) {
    return Bytes(key) + Bytes(vt) + Bytes(WORD(0)) + Bytes(UINT32(data.size())) + data;
}
// No terminator is written: u"ab" becomes 4 bytes, and the reader has to end the string itself.
std::string Text(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

// A publisher in another process that sets record after record, each all one byte (1 to 255 in
// turn), from its first record until it is killed.
class PublishingChild {
public:
    PublishingChild(IPropertyStore* device, const std::string& folder) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_ = fork();
        if (pid_ == 0) {
            bool started = layer::PublishDeviceStore(kDevice, folder, nullptr, nullptr) == S_OK;
            for (unsigned k = 0;; ++k) {
                BYTE record[472];
                std::memset(record, BYTE(k % 255 + 1), sizeof(record));
                PROPVARIANT value{};
                value.vt = VT_BLOB;
                value.blob.cbSize = sizeof(record);
                value.blob.pBlobData = record;
                started = started && device->SetValue(PKEY_SpectrumData, value) == S_OK;
                if (k == 0 && write(ready[1], &started, sizeof(started)) != sizeof(started)) _exit(1);
            }
        }
        close(ready[1]);
        bool started = false;
        EXPECT_EQ(read(ready[0], &started, sizeof(started)), ssize_t(sizeof(started)));
        EXPECT_TRUE(started);
        close(ready[0]);
    }
    PublishingChild(const PublishingChild&) = delete;
    PublishingChild& operator=(const PublishingChild&) = delete;
    ~PublishingChild() { Kill(); }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The blob's size when all its bytes are one value, as the publishers here write them.
std::optional<ULONG> WholeBlobSize(IPropertyStore* store) {
    PROPVARIANT value{};
    std::optional<ULONG> size;
    if (store->GetValue(PKEY_SpectrumData, &value) == S_OK && value.vt == VT_BLOB) {
        const BYTE* bytes = value.blob.pBlobData;
        if (std::all_of(bytes, bytes + value.blob.cbSize, [&](BYTE b) { return b == bytes[0]; }))
            size = value.blob.cbSize;
    }
    PropVariantClear(&value);
    return size;
}

// All of an open file, whatever name it has now.
std::string Contents(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0) return "";
    std::string bytes(size_t(info.st_size), '\0');
    return pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()) ? bytes : "";
}

TEST_F(SharedStore, ReadersSeeEveryValueTypeAsItWasSet) {
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
    // The rest of the record is zero. Zeros in the middle and a 255 show that the blob is carried
    // by its size and not as text.
    const BYTE record[472] = {1, 2, 3, 0, 255};
    SetBlob(record, sizeof(record));
    std::u16string text = u"sixty-four";
    PROPVARIANT value{};
    value.vt = VT_LPWSTR;
    // The variant only borrows the local string's buffer, so it is reset below rather than passed
    // to PropVariantClear, which would free memory that was not allocated for it.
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
    // The type is asserted before the union is touched: with another type, blob would be read from
    // unrelated bits.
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
    ASSERT_EQ(layer::PublishDeviceStore(
                  kDevice, folder_.path(), [&](const PROPERTYKEY&, const PROPVARIANT&) { ++seen; }, nullptr),
              S_OK);
    // The reader is opened once, before any record is set, so each pass below also shows that it
    // goes back to the file and doesn't keep its first answer.
    ComRef<IPropertyStore> reader = Reader();
    for (BYTE k = 1; k <= 3; ++k) {
        BYTE record[472];
        std::memset(record, k, sizeof(record));
        SetBlob(record, sizeof(record));
        PROPVARIANT read{};
        ASSERT_EQ(reader->GetValue(PKEY_SpectrumData, &read), S_OK);
        ASSERT_EQ(read.blob.cbSize, sizeof(record));
        // Checking the last byte, index 471, shows that the new record arrived to its full length.
        EXPECT_EQ(read.blob.pBlobData[471], k);
        PropVariantClear(&read);
    }
    EXPECT_EQ(seen, 3);
    // Only the store's file and its publisher's lock: no temporary is left beside them.
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{kFileName, kFileName + ".lock"}));
}

TEST_F(SharedStore, ReadsBeforeAnyPublisherAreEmptyAndWritesAreRefused) {
    ComRef<IPropertyStore> reader = Reader();
    // The count starts at 7, and the variant below at VT_UI4, so the expected 0 and VT_EMPTY can
    // only come from the calls themselves.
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
    // With no values even index 0 is out of range.
    EXPECT_EQ(reader->GetAt(0, &key), E_INVALIDARG);
}

TEST_F(SharedStore, ADamagedFileIsAFailureNotAValue) {
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
    const BYTE record[472] = {9};
    SetBlob(record, sizeof(record));
    std::string bytes = ReadFile(StoreFile());
    // One byte is cut from the end: the entry still declares 472 bytes of data but 471 remain, so
    // the size no longer fits the file.
    Plant(bytes.substr(0, bytes.size() - 1));
    PROPVARIANT read{};
    EXPECT_EQ(Reader()->GetValue(PKEY_SpectrumData, &read), E_FAIL);
    EXPECT_EQ(read.vt, VT_EMPTY);
}

// Files another process could have left: each reads as what it holds or fails, never more.
TEST_F(SharedStore, PlantedFilesReadAsTheirValuesOrFail) {
    constexpr VARTYPE kDouble = 5;  // VT_R8
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
    const std::string oneText = Header(1) + Entry(kTextKey, VT_LPWSTR, "");
    // The header takes 12 bytes (8 of magic, 4 of count) and an entry without data 28. If a type
    // here had another size or padding, the planted files would no longer have the intended
    // layout, so this stops the test first.
    ASSERT_EQ(oneText.size(), 40u);
    // Only the first five cases are well-formed. For the size past the end, substr(0, 24) keeps
    // the key, type and reserved word and drops the true size, so 0xFFFFFFFF takes its place with
    // two bytes behind it; a bounds check that added it to a 32-bit offset would wrap around.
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
        {"a size past the end",
         Header(1) + Entry(kTextKey, VT_BLOB, "").substr(0, 24) + Bytes(UINT32(0xFFFFFFFF)) + "ab", E_FAIL, VT_EMPTY,
         0},
        {"a number of three bytes", Header(1) + Entry(kTextKey, VT_UI4, "abc"), E_FAIL, VT_EMPTY, 0},
        {"text of an odd byte count", Header(1) + Entry(kTextKey, VT_LPWSTR, "abc"), E_FAIL, VT_EMPTY, 0},
        {"a type the file does not carry", Header(1) + Entry(kTextKey, kDouble, "12345678"), E_FAIL, VT_EMPTY, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plant(c.bytes);
        PROPVARIANT read{};
        read.vt = VT_UI4;
        // The reader is made anew for each planted file. A file that is valid but lacks the key
        // gives S_OK with VT_EMPTY, which is how it differs from a damaged one.
        EXPECT_EQ(Reader()->GetValue(kTextKey, &read), c.read);
        EXPECT_EQ(read.vt, c.vt);
        if (read.vt == VT_LPWSTR) {
            // The expected text comes from the size column: 2 gives "ab" and 0 gives "". Building
            // a string from the pointer also relies on the terminator that the file lacks.
            EXPECT_EQ(std::u16string(read.pwszVal), std::u16string(u"ab").substr(0, c.size));
        }
        if (read.vt == VT_BLOB) {
            EXPECT_EQ(read.blob.cbSize, c.size);
            // A blob of no bytes still comes with a pointer, so callers can tell it from a missing
            // value by more than its type.
            EXPECT_NE(read.blob.pBlobData, nullptr);
        }
        PropVariantClear(&read);
    }
}

TEST_F(SharedStore, RefusesWhatCannotNameAFileOrADevice) {
    // These ids are, in turn, empty, led by a dot, a path upwards, split by a slash, outside ASCII
    // and spaced. Publishing and opening must turn them down alike, and the check at the end shows
    // that nothing was created.
    for (const char16_t* id : {u"", u".hidden", u"../up", u"a/b", u"caf\u00e9", u"sp ace"}) {
        ComRef<IPropertyStore> reader;
        EXPECT_EQ(layer::PublishDeviceStore(id, folder_.path(), nullptr, nullptr), E_INVALIDARG);
        EXPECT_EQ(layer::OpenPublishedStore(id, folder_.path(), reader.Out()), E_INVALIDARG);
        EXPECT_FALSE(reader);
    }
    // This id is well formed but names no known device, so the answer is a missing device and not
    // a bad argument.
    EXPECT_EQ(layer::PublishDeviceStore(u"{0.0.1.00000000}.{unknown}", folder_.path(), nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // Publishing creates a missing last folder, as the next test shows, but not its parents: here
    // "missing" isn't there either.
    EXPECT_EQ(layer::PublishDeviceStore(kDevice, folder_ / "missing/deeper", nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(SharedStore, CreatesAMissingFolderPrivateToItsUser) {
    std::string folder = folder_ / "stores";
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr, nullptr), S_OK);
    auto permissions = std::filesystem::status(folder).permissions();
    // Masking with perms::all leaves the nine permission bits, so equality means full access for
    // the owner and none for group or others.
    EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

// A reader in another process sees each record whole while the writer keeps replacing it.
TEST_F(SharedStore, AReaderInAnotherProcessNeverSeesHalfARecord) {
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
    constexpr int kRecords = 300;
    // The writer says when its first record is there, so that the reads do not all come before it.
    int first[2];
    ASSERT_EQ(pipe(first), 0);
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
            if (k == 1 && write(first[1], "1", 1) != 1) _exit(1);
        }
        _exit(0);
    }
    close(first[1]);
    char written = 0;
    ASSERT_EQ(read(first[0], &written, 1), 1);
    close(first[0]);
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

// Records rewritten as fast as a publisher in another process can write them: every read finds
// one of them whole.
TEST_F(SharedStore, AReaderNeverSeesPartOfARecordWhileThePublisherGoesOn) {
    PublishingChild publisher(device_.get(), folder_.path());
    ComRef<IPropertyStore> reader = Reader();
    std::set<BYTE> seen;
    for (int k = 0; k < 20000; ++k) {
        PROPVARIANT read{};
        ASSERT_EQ(reader->GetValue(PKEY_SpectrumData, &read), S_OK);
        ASSERT_EQ(read.vt, VT_BLOB);
        ASSERT_EQ(read.blob.cbSize, 472u);
        for (ULONG i = 1; i < 472; ++i) ASSERT_EQ(read.blob.pBlobData[i], read.blob.pBlobData[0]) << "read " << k;
        seen.insert(read.blob.pBlobData[0]);
        PropVariantClear(&read);
    }
    EXPECT_GT(seen.size(), 1u);  // the reads went on beside the writes
}

// A record goes into the file in place. The file is replaced whole instead when a reader is in the
// middle of reading it (whose record stays whole), when another file took its name, and when the
// store's size changes or passes a page, which one write into the file cannot give a reader whole.
TEST_F(SharedStore, ARecordGoesInPlaceUnlessAReaderHoldsTheFileOrItCannot) {
    struct Case {
        const char* what;
        ULONG before, after;  // the blob's sizes
        std::function<void(int file, const std::string& folder)> meanwhile;
        bool replaced;
    };
    const Case cases[] = {
        {"a record of the same size", 472, 472, nullptr, false},
        {"a reader in mid-read", 472, 472, [](int file, const std::string&) { ASSERT_EQ(flock(file, LOCK_SH), 0); },
         true},
        {"another file renamed to its name", 472, 472,
         [](int, const std::string& folder) {
             std::ofstream(folder + "/other") << "another file";
             ASSERT_EQ(rename((folder + "/other").c_str(), (folder + "/" + kFileName).c_str()), 0);
         },
         true},
        {"a size that changes", 472, 100, nullptr, true},
        {"a store past a page", 5000, 5000, nullptr, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = MakeFolder(folder_ / ("stores" + std::to_string(n++)), 0700);
        ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr, nullptr), S_OK);
        std::vector<BYTE> first(c.before, 1), second(c.after, 2);
        SetBlob(first.data(), c.before);
        std::string file = folder + "/" + kFileName;
        std::string firstFile = ReadFile(file);
        int old = open(file.c_str(), O_RDONLY);
        ASSERT_GE(old, 0);
        if (c.meanwhile) c.meanwhile(old, folder);
        SetBlob(second.data(), c.after);
        EXPECT_EQ(Contents(old) == firstFile, c.replaced);
        close(old);
        ComRef<IPropertyStore> reader;
        ASSERT_EQ(layer::OpenPublishedStore(kDevice, folder, reader.Out()), S_OK);
        EXPECT_EQ(WholeBlobSize(reader.get()), c.after);
        EXPECT_EQ(FirstBlobByte(reader.get()), BYTE(2));
    }
}

// A file that its publisher holds locked far longer than one write takes (stopped in mid-write)
// reads as busy, in this process and another, rather than being waited on.
TEST_F(SharedStore, AFileLockedByAStoppedPublisherReadsAsBusy) {
    const HRESULT busy = HRESULT_FROM_WIN32(ERROR_BUSY);
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
    const BYTE record[472] = {8};
    SetBlob(record, sizeof(record));
    int held = open(StoreFile().c_str(), O_WRONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    PROPVARIANT read{};
    EXPECT_EQ(Reader()->GetValue(PKEY_SpectrumData, &read), busy);
    EXPECT_EQ(read.vt, VT_EMPTY);
    std::optional<Read> childs = ReadInChild(folder_.path());
    ASSERT_TRUE(childs) << "the read blocked";
    EXPECT_EQ(childs->hr, busy);
    close(held);
    EXPECT_EQ(FirstBlobByte(Reader().get()), BYTE(8));
}

// What a killed publisher's replacement left is removed when the next publisher opens the folder,
// and not looked for again while it publishes.
TEST_F(SharedStore, ATemporaryLeftInTheFolderIsRemovedWhenAPublisherStarts) {
    const std::string leftover = "." + kFileName + ".dead01";
    const std::vector<std::string> published = {kFileName, kFileName + ".lock"};
    std::ofstream(folder_ / leftover) << "left by a killed publisher";
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
    EXPECT_EQ(folder_.Entries(), published);

    const BYTE record[472] = {5};
    SetBlob(record, sizeof(record));
    std::ofstream(folder_ / leftover) << "left by a killed publisher";
    SetBlob(record, sizeof(record));
    SetBlob(record, sizeof(record));
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{leftover, kFileName, kFileName + ".lock"}));
    layer::ObserveStore(device_.get(), nullptr);
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
    EXPECT_EQ(folder_.Entries(), published);
}

// A publisher killed at any moment of its writes leaves its last record whole beside its lock,
// and no temporary; the next publisher takes the endpoint.
TEST_F(SharedStore, APublisherKilledWhileWritingLeavesAWholeRecordAndNoTemporary) {
    for (useconds_t delay : {0, 1000, 5000, 20000}) {
        SCOPED_TRACE(delay);
        PublishingChild publisher(device_.get(), folder_.path());
        usleep(delay);
        publisher.Kill();
        EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{kFileName, kFileName + ".lock"}));
        EXPECT_EQ(WholeBlobSize(Reader().get()), 472u);
    }
    EXPECT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
}

// What lies under the store file's name is read only when it is the writer's kind of file: a
// regular file of this user of a store's size. Links are not followed, and nothing blocks.
TEST_F(SharedStore, TheReaderRefusesAnythingButARegularFileOfAStoresSize) {
    std::string genuine = MakeFolder(folder_ / "genuine", 0700);
    // A valid store is published here so that the link to it leads to good content: its refusal
    // can then only be due to the link.
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, genuine, nullptr, nullptr), S_OK);
    const BYTE record[472] = {7, 7, 7};
    SetBlob(record, sizeof(record));
    // The inner lambda copies target, because it is kept in the table and called after the
    // argument of the outer call is gone.
    auto link = [](const std::string& target) {
        return [target](const std::string& file) { ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0); };
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> plant;
        HRESULT expected;
    };
    // The wrong kind of object is refused with access denied, while a regular file of the wrong
    // size is a plain failure. Opening a FIFO for reading normally waits for a writer, which is
    // why these reads need the child's time limit.
    const Case cases[] = {
        {"a FIFO", [](const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, kRefused},
        {"a folder", [](const std::string& file) { ASSERT_EQ(mkdir(file.c_str(), 0700), 0); }, kRefused},
        {"a link to a genuine store", link(genuine + "/" + kFileName), kRefused},
        {"a link to /etc/shadow", link("/etc/shadow"), kRefused},
        {"a link to /dev/tty", link("/dev/tty"), kRefused},
        {"a link to /proc/self/mem", link("/proc/self/mem"), kRefused},
        {"a file shorter than any store", [](const std::string& file) { std::ofstream(file) << "VDS"; }, E_FAIL},
        {"a file longer than any store",
         [](const std::string& file) {
             std::ofstream(file).close();
             // This makes the file 16777217 bytes, one more than 16 MiB. resize_file needs an
             // existing file, hence the empty one before it, and growing it this way writes no
             // data.
             std::filesystem::resize_file(file, (16u << 20) + 1);
         },
         E_FAIL},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own folder, planted0 onwards, with mode 0700. The folder itself passes
        // the reader's check, so the result depends on the planted object alone.
        std::string folder = MakeFolder(folder_ / ("planted" + std::to_string(n++)), 0700);
        c.plant(folder + "/" + kFileName);
        std::optional<Read> read = ReadInChild(folder);
        ASSERT_TRUE(read) << "the read blocked";
        EXPECT_EQ(read->hr, c.expected);
        EXPECT_EQ(read->vt, VT_EMPTY);
    }
    // The genuine store is read by the same route as a control: the failures above come from what
    // was planted, not from reading in a child.
    std::optional<Read> read = ReadInChild(genuine);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->hr, S_OK);
    EXPECT_EQ(read->vt, VT_BLOB);
}

// Writer and reader hold the folder to one rule: this user's, not a link, written by no one else.
TEST_F(SharedStore, WriterAndReaderRefuseAFolderOthersCouldWriteOrALinkedOne) {
    struct Case {
        const char* what;
        // Called inside the loop, so a folder is made just before its own case runs.
        std::function<std::string()> make;  // the folder to name
        HRESULT expected;
    };
    // This folder would be accepted under its own name, so the link to it is refused for being a
    // link.
    std::string victim = MakeFolder(folder_ / "victim", 0700);
    const Case cases[] = {
        {"open to everyone", [&] { return MakeFolder(folder_ / "open", 0777); }, kRefused},
        {"written by its group", [&] { return MakeFolder(folder_ / "group", 0770); }, kRefused},
        {"a link planted in a sticky folder",
         [&] {
             // Mode 01777 is that of /tmp: anyone may add entries, and the sticky bit only limits
             // who may remove or rename them. So another user could plant the link first. EXPECT
             // is used because ASSERT can't return from a lambda with a result.
             std::string sticky = MakeFolder(folder_ / "sticky", 01777);
             EXPECT_EQ(symlink(victim.c_str(), (sticky + "/stores").c_str()), 0);
             return sticky + "/stores";
         },
         kRefused},
        {"readable by others", [&] { return MakeFolder(folder_ / "readable", 0755); }, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = c.make();
        ComRef<IPropertyStore> reader;
        // The reader is opened before anything is published, so in the accepted case S_OK means
        // that the folder is fit, not that a store is there.
        EXPECT_EQ(layer::OpenPublishedStore(kDevice, folder, reader.Out()), c.expected);
        EXPECT_EQ(bool(reader), c.expected == S_OK);
        EXPECT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr, nullptr), c.expected);
        // Publishing writes the file at once, without waiting for a value to be set. exists
        // follows links, so a store written through the planted link would be found here too.
        bool written = std::filesystem::exists(folder + "/" + kFileName);
        EXPECT_EQ(written, c.expected == S_OK);
    }
    EXPECT_TRUE(std::filesystem::is_empty(victim));
}

// A reader checks the folder on every read, not only when it was opened.
TEST_F(SharedStore, AFolderThatChangesUnderAReaderIsRefusedAtTheNextRead) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> change;
    };
    const Case cases[] = {
        {"opened to everyone", [](const std::string& folder) { ASSERT_EQ(chmod(folder.c_str(), 0777), 0); }},
        {"swapped for a link",
         [](const std::string& folder) {
             // After the swap the path still leads to the same folder and the same valid file.
             // Only the link in its place has changed, and that alone must cause the refusal.
             ASSERT_EQ(rename(folder.c_str(), (folder + ".real").c_str()), 0);
             ASSERT_EQ(symlink((folder + ".real").c_str(), folder.c_str()), 0);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder doesn't exist yet, so publishing creates it with the private mode the reader
        // accepts. A new name per case also keeps clear of the lock, which is per device and
        // folder.
        std::string folder = folder_ / ("stores" + std::to_string(n++));
        ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr, nullptr), S_OK);
        const BYTE record[472] = {1};
        SetBlob(record, sizeof(record));
        ComRef<IPropertyStore> reader;
        ASSERT_EQ(layer::OpenPublishedStore(kDevice, folder, reader.Out()), S_OK);
        PROPVARIANT read{};
        // This read has to succeed first, or the refusal after the change would prove nothing.
        ASSERT_EQ(reader->GetValue(PKEY_SpectrumData, &read), S_OK);
        EXPECT_EQ(read.vt, VT_BLOB);
        PropVariantClear(&read);
        c.change(folder);
        EXPECT_EQ(reader->GetValue(PKEY_SpectrumData, &read), kRefused);
        EXPECT_EQ(read.vt, VT_EMPTY);
    }
}

// The writer works through the folder it checked: a link put in its place later leads nowhere.
TEST_F(SharedStore, TheWriterKeepsToTheFolderItChecked) {
    std::string folder = folder_ / "stores";
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr, nullptr), S_OK);
    // The rename moves the checked folder itself. A writer that looked the path up again would now
    // follow the link into the decoy, which has an acceptable mode and would show the stray file.
    ASSERT_EQ(rename(folder.c_str(), (folder_ / "moved").c_str()), 0);
    std::string decoy = MakeFolder(folder_ / "decoy", 0700);
    ASSERT_EQ(symlink(decoy.c_str(), folder.c_str()), 0);
    const BYTE record[472] = {42};
    SetBlob(record, sizeof(record));
    EXPECT_TRUE(std::filesystem::is_empty(decoy));
    ComRef<IPropertyStore> reader;
    // The record must be in the moved folder, so the write went on to the right place and wasn't
    // merely dropped.
    ASSERT_EQ(layer::OpenPublishedStore(kDevice, folder_ / "moved", reader.Out()), S_OK);
    EXPECT_EQ(FirstBlobByte(reader.get()), BYTE(42));
}

// As the reader follows no link in the folder, neither does the writer: a link at the store
// file's name is replaced by the store, and what it named is left as it was.
TEST_F(SharedStore, TheWriterReplacesALinkAtTheStoresNameRatherThanWritingWhereItLeads) {
    std::string folder = MakeFolder(folder_ / "stores", 0700);
    std::string victim = folder_ / "victim";
    std::ofstream(victim) << "victim";
    ASSERT_EQ(symlink(victim.c_str(), (folder + "/" + kFileName).c_str()), 0);
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr, nullptr), S_OK);
    EXPECT_EQ(ReadFile(victim), "victim");
    // symlink_status looks at the name itself; plain status would follow a link and call its
    // target a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder + "/" + kFileName)));
    std::optional<Read> read = ReadInChild(folder);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->hr, S_OK);
}

// One publisher per device and folder: a second is refused while the first observes the store,
// in this process or another, and the lock goes with the first, however it ends.
TEST_F(SharedStore, OnePublisherPerDeviceAndFolder) {
    const HRESULT busy = HRESULT_FROM_WIN32(ERROR_BUSY);
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
    EXPECT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), busy);
    const char16_t other[] = u"{0.0.1.00000000}.{0D9C7B1E-5A44-4F0B-8E21-6C3A9B7D2E54}";
    // A second device in the same folder shows that the lock belongs to the pair and not to the
    // folder as a whole.
    layer::AddDevice(other, true);
    EXPECT_EQ(layer::PublishDeviceStore(other, folder_.path(), nullptr, nullptr), S_OK);
    // Taking the observer off ends the publishing and releases the lock, so the same device can be
    // published again. The second removal below leaves the lock free for the child.
    layer::ObserveStore(device_.get(), nullptr);
    EXPECT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
    layer::ObserveStore(device_.get(), nullptr);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        HRESULT hr = layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr);
        ssize_t told = write(ready[1], &hr, sizeof(hr));
        // The child stays alive with the lock held until it is killed; by exiting it would give
        // the lock up before the parent's attempt.
        pause();
        _exit(told == sizeof(hr) ? 0 : 1);
    }
    HRESULT childs = E_UNEXPECTED;
    // This read waits until the child has tried to publish, so the check for a busy store can't
    // run too early.
    ASSERT_EQ(read(ready[0], &childs, sizeof(childs)), ssize_t(sizeof(childs)));
    EXPECT_EQ(childs, S_OK);
    EXPECT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), busy);
    // SIGKILL leaves the child no chance to clean up, so the lock has to go with the process.
    // waitpid makes sure it has ended before the next attempt.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
}

// A write that fails after the start is told, with why; the value stays set on the store.
TEST_F(SharedStore, AFailedWriteIsToldAndTheValueStaysSet) {
    std::string folder = folder_ / "stores";
    std::vector<HRESULT> failures;
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr, [&](HRESULT hr) { failures.push_back(hr); }), S_OK);
    // The first write, made while publishing, has succeeded. With the folder gone no new file can
    // be made in it, so the next one must fail.
    std::filesystem::remove_all(folder);
    const BYTE record[472] = {7};
    SetBlob(record, sizeof(record));
    // Exactly one entry is expected: nothing for the successful start and one call for the one
    // failed write.
    EXPECT_EQ(failures, std::vector<HRESULT>{HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)});
    EXPECT_EQ(FirstBlobByte(device_.get()), BYTE(7));
}

// Every write moves the file's time, one of the same bytes too; no file, no time.
TEST_F(SharedStore, TheWriteTimeMovesWithEveryWrite) {
    timespec written{};
    // S_FALSE is a success code, so SUCCEEDED alone would not tell a missing file from a known
    // time.
    EXPECT_EQ(layer::PublishedStoreWriteTime(kDevice, folder_.path(), written), S_FALSE);
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
    const BYTE record[472] = {3};
    SetBlob(record, sizeof(record));
    const timespec old{1000000, 0};
    const timespec times[2] = {old, old};
    // Setting the file's time far back, to 1000000 seconds after the epoch, makes the next write's
    // change plain without sleeping or relying on the clock's resolution. The two entries are the
    // access and modification times.
    ASSERT_EQ(utimensat(AT_FDCWD, StoreFile().c_str(), times, 0), 0);
    ASSERT_EQ(layer::PublishedStoreWriteTime(kDevice, folder_.path(), written), S_OK);
    EXPECT_EQ(written.tv_sec, old.tv_sec);
    SetBlob(record, sizeof(record));
    ASSERT_EQ(layer::PublishedStoreWriteTime(kDevice, folder_.path(), written), S_OK);
    EXPECT_GT(written.tv_sec, old.tv_sec);

    // Asking for the time applies the same rule to the folder as reading does, although the file
    // in it is unchanged.
    ASSERT_EQ(chmod(folder_.path().c_str(), 0777), 0);
    EXPECT_EQ(layer::PublishedStoreWriteTime(kDevice, folder_.path(), written), kRefused);
}

// Needs a second user: only root can give a folder away, so this is skipped for anyone else.
TEST_F(SharedStore, AnotherUsersFolderOrFileIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    std::string folder = folder_ / "stores";
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr, nullptr), S_OK);
    const BYTE record[472] = {9, 9};
    SetBlob(record, sizeof(record));
    std::string file = folder + "/" + kFileName;
    // Only the file changes hands while the folder stays this user's, so the file's owner is
    // tested on its own. Root can open the file anyway, so the refusal must come from comparing
    // owners.
    ASSERT_EQ(lchown(file.c_str(), Nobody(), Nobody()), 0);
    std::optional<Read> read = ReadInChild(folder);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->hr, kRefused);

    GiveToNobody(folder);
    read = ReadInChild(folder);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->hr, kRefused);
    // The first publisher still observes this store, yet the answer is access denied and not busy:
    // the folder is checked before the lock.
    EXPECT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr, nullptr), kRefused);
}

TEST(SharedStoreFolder, TheDefaultIsTheRuntimeFolderWhereItExists) {
    TempFolder runtime;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied because the setenv and unsetenv calls below may invalidate the pointer
    // from getenv. An empty optional records that the variable was unset, which differs from set
    // but empty.
    std::optional<std::string> kept = saved ? std::optional<std::string>(saved) : std::nullopt;
    std::string fallback = "/tmp/veduduzo-stores-" + std::to_string(geteuid());
    struct Case {
        std::optional<std::string> runtime;
        std::string expected;
    };
    // Only an absolute folder that exists is used, with a subfolder's name added. A missing one, a
    // relative path and an unset variable all give the fallback, whose name ends in the user's id
    // so that users don't share it.
    for (const Case& c :
         {Case{runtime.path().string(), runtime / "veduduzo-stores"}, Case{runtime / "missing", fallback},
          Case{"relative", fallback}, Case{std::nullopt, fallback}}) {
        SCOPED_TRACE(c.runtime.value_or("unset"));
        if (c.runtime)
            setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(layer::DefaultPublishFolder(), c.expected);
    }
    // The variable belongs to the whole process, so later tests would see the last case's setting.
    // The loop uses EXPECT, which doesn't return early, so a mismatch still reaches this restore.
    if (kept)
        setenv("XDG_RUNTIME_DIR", kept->c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
