#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/module_ids.h"
#include "tools/apo-host/record_log.h"

namespace {

void Publish(const layer::StoreObserver& observer, INT32 header) {
    SpectrumRecord record{};
    record.nHeader11 = header;
    PROPVARIANT value{};
    value.vt = VT_BLOB;
    value.blob.cbSize = sizeof(record);
    value.blob.pBlobData = reinterpret_cast<BYTE*>(&record);
    observer(PKEY_SpectrumData, value);
}

// The analysis thread publishes while the host takes: every record is handed on once, in order,
// and the log holds none of them after it is taken; the counts still cover them all.
TEST(RecordLog, HandsOnEveryRecordOnceAndKeepsOnlyCounts) {
    RecordLog log;
    layer::StoreObserver observer = log.Observer();
    constexpr INT32 kPublished = 5000;
    std::thread analysis([&] {
        for (INT32 i = 1; i <= kPublished; ++i) {
            log.SetPosition(uint64_t(i) * 9600);
            Publish(observer, i);
        }
    });
    std::vector<INT32> taken;
    // A lost record fails the test at the deadline instead of holding it for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (taken.size() < size_t(kPublished) && std::chrono::steady_clock::now() < deadline) {
        for (const PublishedRecord& p : log.Take()) {
            EXPECT_FALSE(p.atUnlock);
            taken.push_back(p.record.nHeader11);
        }
    }
    analysis.join();
    ASSERT_EQ(taken.size(), size_t(kPublished));
    Publish(observer, 0);  // on the host's thread: the unlock's record

    for (INT32 i = 0; i < kPublished; ++i) ASSERT_EQ(taken[size_t(i)], i + 1);
    std::vector<PublishedRecord> last = log.Take();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_TRUE(last[0].atUnlock);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(log.Count(), size_t(kPublished) + 1);
    EXPECT_EQ(log.Spectra(), size_t(kPublished));
    ASSERT_TRUE(log.Latest());
    EXPECT_TRUE(log.Latest()->atUnlock);
    EXPECT_GT(log.AnalysisCpuSeconds(), 0.0);
}

TEST(RecordLog, OtherValuesAndSizesAreNotRecords) {
    RecordLog log;
    layer::StoreObserver observer = log.Observer();
    SpectrumRecord record{};
    PROPVARIANT value{};
    value.vt = VT_BLOB;
    value.blob.cbSize = sizeof(record) - 4;
    value.blob.pBlobData = reinterpret_cast<BYTE*>(&record);
    observer(PKEY_SpectrumData, value);
    value.blob.cbSize = sizeof(record);
    PROPERTYKEY other = PKEY_SpectrumData;
    other.pid = 1;
    observer(other, value);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_FALSE(log.Latest());
}

}  // namespace
