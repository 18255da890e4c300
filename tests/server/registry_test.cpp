// The stand-in registry: the platform semantics the registrar and the APO record rely on.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_controls.h"

namespace {

// Calls the registry functions directly and checks return codes, stored data and the text of
// DumpRegistry. Each test begins with an empty registry and has to close every handle it gets,
// since TearDown counts the open ones. Create and SetText cover the successful calls that set a
// scene; calls under test are written out with their expected status.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { layer::ResetRegistry(); }
    void TearDown() override { EXPECT_EQ(layer::OpenRegistryKeys(), 0); }

    // The caller owns the handle and closes it. After a failure the test is marked as failed and
    // the handle is null.
    HKEY Create(LPCWSTR path, REGSAM access = KEY_WRITE | KEY_READ) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, access, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    // The size covers the terminator, so "one" is stored as 8 bytes.
    void SetText(HKEY key, LPCWSTR name, const std::u16string& text) {
        EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 DWORD(2 * (text.size() + 1))),
                  ERROR_SUCCESS);
    }
};

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    HKEY first = Create(u"Alpha\\Beta");
    HKEY again = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CLASSES_ROOT, u"ALPHA\\beta\\", 0, nullptr, 0, KEY_WRITE, nullptr, &again, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    SetText(first, u"Value", u"one");
    // Replaces the data of the one value, which keeps the name "Value" from the first write.
    SetText(again, u"VALUE", u"two");
    EXPECT_EQ(layer::DumpRegistry(u"hkey_classes_root\\alpha"),
              "HKEY_CLASSES_ROOT\\Alpha\n"
              "HKEY_CLASSES_ROOT\\Alpha\\Beta\n"
              "  Value = REG_SZ(8) \"two\"\n");
    RegCloseKey(first);
    RegCloseKey(again);
}

TEST_F(RegistryTest, NullAndEmptyNamesAreTheDefaultValue) {
    HKEY key = Create(u"K");
    SetText(key, nullptr, u"first");
    SetText(key, u"", u"second");
    WCHAR buffer[16];
    DWORD type = 0, size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::u16string(buffer), u"second");
    EXPECT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\K"), "HKEY_CLASSES_ROOT\\K\n  @ = REG_SZ(14) \"second\"\n");
    // Deleting by the empty name takes the value away for the null name too, so the next call
    // finds nothing.
    EXPECT_EQ(RegDeleteValueW(key, u""), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueryReportsSizeAndRefusesShortBuffers) {
    HKEY key = Create(u"K");
    DWORD number = 0xFFFFFFFF;
    ASSERT_EQ(RegSetValueExW(key, u"N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    DWORD size = 0;
    // With no buffer the call only reports the size needed.
    EXPECT_EQ(RegQueryValueExW(key, u"n", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    BYTE small[2];
    // The size is both input and output: 2 goes in as the room available, and 4 comes back as the
    // room needed.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, u"N", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegQueryValueExW(key, u"missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\K"), "HKEY_CLASSES_ROOT\\K\n  N = REG_DWORD(4) 4294967295\n");
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteKeyRefusesSubkeysAndDeleteTreeTakesThemAll) {
    RegCloseKey(Create(u"Top\\Mid\\Leaf"));
    HKEY top = Create(u"Top");
    SetText(top, u"v", u"x");
    // Top still has Mid below it, so it cannot be deleted by this call.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Top"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Top\\Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"top\\mid\\leaf"), ERROR_SUCCESS);
    // Puts back the leaf just deleted, so that the tree call below has several levels to clear.
    RegCloseKey(Create(u"Top\\Mid\\Leaf"));

    // Without a subkey name only the contents go; with one, the key too.
    EXPECT_EQ(RegDeleteTreeW(top, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\Top"), "HKEY_CLASSES_ROOT\\Top\n");
    RegCloseKey(Create(u"Top\\Mid\\Leaf"));
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Top"), ERROR_SUCCESS);
    EXPECT_EQ(layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\Top"), "");
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Top"), ERROR_FILE_NOT_FOUND);

    // A handle on a deleted key stays a handle, but of nothing.
    EXPECT_EQ(RegSetValueExW(top, u"v", 0, REG_SZ, nullptr, 0), 1018);
    // The handle still has to be closed, and counts as open until then.
    EXPECT_EQ(RegCloseKey(top), ERROR_SUCCESS);
}

// Rights belong to the handle and not to the key: the same key refuses writes through one handle
// and reads through the other.
TEST_F(RegistryTest, HandlesKeepTheirAccessRights) {
    RegCloseKey(Create(u"K"));
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"K", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(readOnly, u"v", 0, REG_SZ, nullptr, 0), ERROR_ACCESS_DENIED);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExW(readOnly, u"Child", 0, nullptr, 0, KEY_WRITE, nullptr, &child, nullptr),
              ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);

    HKEY writeOnly = Create(u"K", KEY_WRITE);
    WCHAR name[8];
    DWORD cch = 8;
    // The key has no subkeys and no value "v", yet both calls report the missing right and not the
    // missing item, so access is checked first.
    EXPECT_EQ(RegEnumKeyExW(writeOnly, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExW(writeOnly, u"v", nullptr, nullptr, nullptr, &cch), ERROR_ACCESS_DENIED);
    RegCloseKey(writeOnly);
}

TEST_F(RegistryTest, EnumerationListsKeysByNameAndValuesInOrderWritten) {
    // Created in the order b, C, a. Sorting without case gives a, b, C, where a plain comparison
    // of character codes would put C first.
    for (LPCWSTR name : {u"b", u"C", u"a"}) RegCloseKey(Create((std::u16string(u"E\\") + name).c_str()));
    HKEY key = Create(u"E");
    SetText(key, u"z", u"1");
    SetText(key, u"y", u"2");
    std::vector<std::u16string> keys, values;
    WCHAR name[8];
    for (DWORD i = 0;; ++i) {
        // Set anew in each round, because the call replaces the room available with the length of
        // the name, here 1 without the terminator.
        DWORD cch = 8;
        LSTATUS status = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        // Any other status leaves the test here; the loop itself ends only when the items run out.
        ASSERT_EQ(status, ERROR_SUCCESS);
        EXPECT_EQ(cch, 1u);
        keys.push_back(name);
    }
    for (DWORD i = 0;; ++i) {
        DWORD cch = 8;
        LSTATUS status = RegEnumValueW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        values.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"a", u"b", u"C"}));
    EXPECT_EQ(values, (std::vector<std::u16string>{u"z", u"y"}));
    // The name "a" needs two characters with its terminator, so room for one is too little.
    DWORD tooShort = 1;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &tooShort, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(key);
}

TEST_F(RegistryTest, MalformedPathsAndHandlesAreRefused) {
    HKEY key = nullptr;
    struct Case {
        LPCWSTR path;
        LSTATUS expected;
    } cases[] = {
        {u"\\Leading", 161}, {u"Double\\\\Backslash", 161}, {u"", ERROR_SUCCESS},  // the key itself, as a new handle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, c.path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  c.expected);
        // The empty path succeeds and yields a handle of its own, which has to be closed.
        if (c.expected == ERROR_SUCCESS) RegCloseKey(key);
    }
    // A single key name may have at most 255 characters; this one has 256.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, std::u16string(256, u'x').c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExW(reinterpret_cast<HKEY>(0x1234), u"v", 0, REG_SZ, nullptr, 0), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, InjectedFailuresHitOnlyTheirOperationKeyAndValue) {
    HKEY key = Create(u"F\\G");
    HKEY other = Create(u"F");
    const BYTE data[4] = {};
    // The key and value names of an injected failure match without case, so the write to "bad"
    // below is struck. The two writes after it differ in value name or in key and go through.
    layer::FailRegistry(layer::RegOp::SetValue, u"HKEY_CLASSES_ROOT\\f\\g", ERROR_ACCESS_DENIED, u"Bad");
    // The key does not exist yet; a failure can be set for one that is still to be created.
    layer::FailRegistry(layer::RegOp::CreateKey, u"HKEY_CLASSES_ROOT\\F\\New", 1234);
    layer::FailRegistry(layer::RegOp::DeleteKey, u"HKEY_CLASSES_ROOT\\F\\G", 4321);
    EXPECT_EQ(RegSetValueExW(key, u"bad", 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueExW(key, u"Good", 0, REG_DWORD, data, 4), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(other, u"Bad", 0, REG_DWORD, data, 4), ERROR_SUCCESS);
    HKEY created = nullptr;
    EXPECT_EQ(RegCreateKeyExW(other, u"new", 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr), 1234);
    EXPECT_EQ(RegDeleteKeyW(other, u"G"), 4321);
    // Only the two handles from the start are open, so the failed creation left none behind.
    EXPECT_EQ(layer::OpenRegistryKeys(), 2);
    // The same write that was refused before succeeds once the failures are cleared.
    layer::ClearRegistryFailures();
    EXPECT_EQ(RegSetValueExW(key, u"Bad", 0, REG_DWORD, data, 4), ERROR_SUCCESS);
    RegCloseKey(key);
    RegCloseKey(other);
}

TEST_F(RegistryTest, ConcurrentWritersAllLand) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                // Gives each round its own two-letter key under the thread's key: i = 30 gives 'E'
                // from 30 % 26 = 4 and 'b' from 30 / 26 = 1. The first letter and the second
                // together stay distinct even when case is ignored.
                std::u16string path = u"C\\T" + std::u16string(1, char16_t(u'0' + t)) + u"\\" +
                                      std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'a' + i / 26);
                HKEY key = nullptr;
                ASSERT_EQ(
                    RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                    ERROR_SUCCESS);
                RegCloseKey(key);
            }
        });
    // All writers have to be finished before the dump is taken.
    for (auto& thread : threads) thread.join();
    std::string dump = layer::DumpRegistry(u"HKEY_CLASSES_ROOT\\C");
    // One line for C, and for each of the 4 threads its own key and 50 below it: 1 + 4 * 51 = 205.
    // A lost key would make the count smaller.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 1 + 4 * 51);
}

}  // namespace
