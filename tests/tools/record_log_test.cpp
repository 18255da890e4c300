#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/module_ids.h"
#include "tools/apo-host/host_endpoint.h"
#include "tools/apo-host/record_log.h"

namespace {

void Publish(RecordLog& log, INT32 header, bool atUnlock, double cpuSeconds) {
    SpectrumRecord record{};
    record.nHeader11 = header;
    log.Record(record, atUnlock, cpuSeconds);
}

// The analysis thread publishes while the host takes: every record is handed on once, in order,
// and the log holds none of them after it is taken; the counts still cover them all.
TEST(RecordLog, HandsOnEveryRecordOnceAndKeepsOnlyCounts) {
    RecordLog log;
    constexpr INT32 kPublished = 5000;
    std::thread analysis([&] {
        for (INT32 i = 1; i <= kPublished; ++i) {
            log.SetPosition(uint64_t(i) * 9600);
            Publish(log, i, false, 0.001 * i);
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
    // The unlock's record, which tells no CPU time, after the stream's last buffer.
    log.SetPosition(uint64_t(kPublished) * 9600 + 480);
    Publish(log, 0, true, 0);

    for (INT32 i = 0; i < kPublished; ++i) ASSERT_EQ(taken[size_t(i)], i + 1);
    std::vector<PublishedRecord> last = log.Take();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_TRUE(last[0].atUnlock);
    EXPECT_EQ(last[0].frame, uint64_t(kPublished) * 9600 + 480);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(log.Count(), size_t(kPublished) + 1);
    EXPECT_EQ(log.Spectra(), size_t(kPublished));
    EXPECT_EQ(log.SpectraEnd(), uint64_t(kPublished) * 9600);
    ASSERT_TRUE(log.Latest());
    EXPECT_TRUE(log.Latest()->atUnlock);
    EXPECT_DOUBLE_EQ(log.AnalysisCpuSeconds(), 0.001 * kPublished);
}

// What the endpoint's store hears reaches the log only when it is a record.
TEST(RecordLog, OtherValuesAndSizesAreNotRecords) {
    RecordLog log;
    HostEndpoint endpoint("{0D6C5B4A-3E2F-4A1B-8C9D-7E6F5A4B3C2D}", "", log);
    IPropertyStore* store = endpoint.InitRecord(CLSID_CROVUVIVAZA).pAPOEndpointProperties;
    SpectrumRecord record{};
    PROPVARIANT value{};
    value.vt = VT_BLOB;
    value.blob.cbSize = sizeof(record) - 4;
    value.blob.pBlobData = reinterpret_cast<BYTE*>(&record);
    ASSERT_EQ(store->SetValue(PKEY_SpectrumData, value), S_OK);
    value.blob.cbSize = sizeof(record);
    PROPERTYKEY other = PKEY_SpectrumData;
    other.pid = 1;
    ASSERT_EQ(store->SetValue(other, value), S_OK);
    value.vt = VT_LPWSTR;
    value.pwszVal = const_cast<LPWSTR>(u"not a record");
    ASSERT_EQ(store->SetValue(PKEY_SpectrumData, value), S_OK);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_FALSE(log.Latest());

    value.vt = VT_BLOB;
    value.blob.cbSize = sizeof(record);
    value.blob.pBlobData = reinterpret_cast<BYTE*>(&record);
    ASSERT_EQ(store->SetValue(PKEY_SpectrumData, value), S_OK);
    EXPECT_EQ(log.Count(), 1u) << "a record's blob is one";
}

}  // namespace
