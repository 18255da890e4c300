#include "tools/spectrum-view/viewer_reading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/com_ref.h"
#include "platform/controls.h"
#include "platform/module_ids.h"
#include "tools/endpoint/awaiting_pass.h"

namespace {

const std::vector<BYTE> kMarker = AwaitingPass({});

std::vector<BYTE> Record(BYTE level) {
    std::vector<BYTE> bytes(sizeof(SpectrumRecord), 0);
    bytes[sizeof(SpectrumRecord) - 1] = level;
    return bytes;
}

// A store whose PKEY_SpectrumData the test sets, watched poll after poll.
class Watch : public testing::Test {
protected:
    void Set(std::vector<BYTE> bytes) {
        PROPVARIANT value{};
        value.vt = VT_BLOB;
        value.blob.cbSize = ULONG(bytes.size());
        value.blob.pBlobData = bytes.data();
        ASSERT_EQ(store_->SetValue(PKEY_SpectrumData, value), S_OK);
    }
    Reading Next(std::optional<double> sinceWritten, double now) {
        return watch_.Next(store_.get(), sinceWritten, now);
    }
    static BYTE Last(const Reading& reading) { return reinterpret_cast<const BYTE*>(&reading.record)[471]; }

    ComRef<IPropertyStore> store_{layer::CreateMemoryStore()};
    RecordWatch watch_;
};

// Where the platform tells when the store was written, a record older than the limit is stale.
TEST_F(Watch, ARecordNotWrittenForTheLimitIsStaleAndTheZeroRecordStaysZero) {
    struct Case {
        std::vector<BYTE> value;
        double sinceWritten;
        Seen seen;
    };
    const Case cases[] = {
        {Record(5), 0.2, Seen::Live},
        {Record(5), kStaleSeconds - 0.01, Seen::Live},
        {Record(6), kStaleSeconds + 0.01, Seen::Stale},
        {Record(6), 3600, Seen::Stale},
        {Record(0), 3600, Seen::Zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sinceWritten);
        Set(c.value);
        Reading reading = Next(c.sinceWritten, 0);
        EXPECT_EQ(reading.seen, c.seen);
        EXPECT_EQ(Last(reading), c.value.back());
    }
    EXPECT_EQ(Next(std::nullopt, 0).seen, Seen::Zero);
}

// Without the platform's time, a record is renewed when its bytes change.
TEST_F(Watch, WithoutAWriteTimeUnchangedBytesGoStale) {
    Set(Record(5));
    EXPECT_EQ(Next(std::nullopt, 100).seen, Seen::Live);
    EXPECT_EQ(Next(std::nullopt, 100 + kStaleSeconds - 0.01).seen, Seen::Live);
    EXPECT_EQ(Next(std::nullopt, 100 + kStaleSeconds + 0.01).seen, Seen::Stale);
    Set(Record(7));
    Reading renewed = Next(std::nullopt, 102);
    EXPECT_EQ(renewed.seen, Seen::Live);
    EXPECT_EQ(Last(renewed), 7);
}

// The host's placeholder between passes is no new state: the record before it stays, live while
// it is renewed, stale when a killed run left it standing; the record it carries is shown.
TEST_F(Watch, APlaceholderKeepsTheRecordBeforeIt) {
    Set(kMarker);
    EXPECT_EQ(Next(0.1, 0).seen, Seen::Nothing);
    EXPECT_EQ(Next(5, 0).seen, Seen::Stale);
    Set(Record(9));
    EXPECT_EQ(Next(0.1, 0).seen, Seen::Live);
    Set(kMarker);
    Reading kept = Next(0.1, 0);
    EXPECT_EQ(kept.seen, Seen::Live);
    EXPECT_EQ(Last(kept), 9);
    Reading left = Next(5, 0);
    EXPECT_EQ(left.seen, Seen::Stale);
    EXPECT_EQ(Last(left), 9);
    Set(Record(0));
    EXPECT_EQ(Next(0.1, 0).seen, Seen::Zero);
    Set(kMarker);
    EXPECT_EQ(Next(5, 0).seen, Seen::Stale);  // a run killed before its first pass
    Set(AwaitingPass(Record(8)));
    RecordWatch firstLook;  // a viewer that starts while the placeholder stands sees its record
    Reading carried = firstLook.Next(store_.get(), 0.1, 0);
    EXPECT_EQ(carried.seen, Seen::Live);
    EXPECT_EQ(Last(carried), 8);
}

// The tag alone or with a whole record is a placeholder; anything else is not, and carries nothing.
TEST(AwaitingPassValue, OnlyTheTagAloneOrWithAWholeRecordIsAPlaceholder) {
    std::vector<BYTE> record = Record(4);
    std::vector<BYTE> carrying = AwaitingPass(record);
    ASSERT_EQ(carrying.size(), 4 + sizeof(SpectrumRecord));
    std::optional<SpectrumRecord> carried = RecordAwaitingPass(carrying);
    ASSERT_TRUE(carried.has_value());
    EXPECT_EQ(std::memcmp(&*carried, record.data(), sizeof(SpectrumRecord)), 0);
    struct Case {
        std::vector<BYTE> value;
        bool placeholder;
        bool carries;
    };
    std::vector<BYTE> cut(carrying.begin(), carrying.end() - 1);
    std::vector<BYTE> otherTag = carrying;
    otherTag[0] = 'W';
    const Case cases[] = {
        {AwaitingPass({}), true, false}, {AwaitingPass({1, 2, 3}), true, false},
        {carrying, true, true},          {cut, false, false},
        {otherTag, false, false},        {record, false, false},
        {{'w', 'a', 'i'}, false, false}, {{}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.size());
        EXPECT_EQ(IsAwaitingPass(c.value), c.placeholder);
        EXPECT_EQ(RecordAwaitingPass(c.value).has_value(), c.carries);
    }
}

TEST_F(Watch, AnEmptyStoreHasNoRecord) {
    Reading reading = Next(std::nullopt, 0);
    EXPECT_EQ(reading.seen, Seen::Nothing);
    EXPECT_EQ(Next(3600, 0).seen, Seen::Nothing);
}

// A view says where records come from once no live record came for kHintSeconds, counted from the
// first poll and again from each live one: no value, the zero record and a stale record are none.
TEST_F(Watch, LongWithoutRecordsCountsFromTheFirstPollAndTheLastLiveOne) {
    EXPECT_FALSE(watch_.LongWithoutRecords(1000));  // nothing polled yet
    struct Step {
        std::optional<std::vector<BYTE>> value;  // set before the poll; none: the store as it was
        double sinceWritten;
        double at;
        Seen seen;
        double longFrom;  // LongWithoutRecords from this time on
    };
    const Step steps[] = {
        {std::nullopt, 0, 100, Seen::Nothing, 100 + kHintSeconds},
        {Record(5), 0, 102, Seen::Live, 102 + kHintSeconds},
        {Record(0), 0, 103, Seen::Zero, 102 + kHintSeconds},
        {Record(7), 3600, 104, Seen::Stale, 102 + kHintSeconds},
        {Record(8), 0, 110, Seen::Live, 110 + kHintSeconds},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        if (step.value) Set(*step.value);
        EXPECT_EQ(Next(step.sinceWritten, step.at).seen, step.seen);
        EXPECT_FALSE(watch_.LongWithoutRecords(step.longFrom - 0.01));
        EXPECT_TRUE(watch_.LongWithoutRecords(step.longFrom));
    }
}

}  // namespace
