/*
 * Turns successive polls of the published value into readings and words them. Next has Read fetch
 * and judge the value, then notes the time of the last live poll for LongWithoutRecords. Read
 * keeps the last record between polls, so a value that holds none does not blank the view.
 */
#include "tools/spectrum-view/viewer_reading.h"

#include <cstring>

#include "platform/module_ids.h"
#include "tools/display/record_text.h"
#include "tools/endpoint/awaiting_pass.h"

bool Reading::operator==(const Reading& other) const {
    return seen == other.seen && hr == other.hr && std::memcmp(&record, &other.record, sizeof(record)) == 0;
}

std::string LiveRecordText() { return "live"; }

std::string StaleRecordText() { return "stale: not renewed for over a second, its host is gone or stuck"; }

std::string ZeroRecordText() { return "all zero: stopped or silent"; }

std::string NoRecordText() { return "no record yet"; }

std::string UnreadableStoreText(const std::string& why) { return "the published store cannot be read: " + why; }

std::string CaptureHintText(const std::string& how) {
    return "records come only while something captures from the endpoint: " + how;
}

std::string NotListeningText(const std::string& why) { return "not listening: " + why; }

Reading RecordWatch::Next(IPropertyStore* store, std::optional<double> sinceWritten, double now) {
    Reading reading = Read(store, sinceWritten, now);
    // The first poll starts the clock even without a live record: started at 10.0, the hint is due
    // at 14.0.
    if (!liveAt_ || reading.seen == Seen::Live) liveAt_ = now;
    return reading;
}

bool RecordWatch::LongWithoutRecords(double now) const { return liveAt_ && now - *liveAt_ >= kHintSeconds; }

Reading RecordWatch::Read(IPropertyStore* store, std::optional<double> sinceWritten, double now) {
    PROPVARIANT value{};
    HRESULT hr = store->GetValue(PKEY_SpectrumData, &value);
    if (FAILED(hr)) {
        PropVariantClear(&value);
        return Reading{Seen::Unreadable, SpectrumRecord{}, hr};
    }
    std::vector<BYTE> bytes;
    if (value.vt == VT_BLOB && value.blob.pBlobData)
        bytes.assign(value.blob.pBlobData, value.blob.pBlobData + value.blob.cbSize);
    // Noted before PropVariantClear, which resets the type to VT_EMPTY.
    bool empty = value.vt == VT_EMPTY;
    PropVariantClear(&value);

    if (bytes != value_ || value_.empty()) changedAt_ = now;
    value_ = bytes;
    if (empty) {
        shown_ = Reading{};
        return shown_;
    }
    std::optional<SpectrumRecord> carried = RecordAwaitingPass(bytes);
    if (bytes.size() == sizeof(SpectrumRecord) || carried) {
        if (carried)
            shown_.record = *carried;
        else
            std::memcpy(&shown_.record, bytes.data(), sizeof(SpectrumRecord));
        shown_.seen = IsZeroRecord(shown_.record) ? Seen::Zero : Seen::Live;
        // Returns before the age check, which is what keeps a zero record from turning stale.
        if (shown_.seen == Seen::Zero) return shown_;
    }
    // A copy is marked stale, so shown_ stays as it was and a renewed value reads as live again.
    // An age of exactly 1.0 is not yet stale.
    Reading reading = shown_;
    if (sinceWritten.value_or(now - changedAt_) > kStaleSeconds) reading.seen = Seen::Stale;
    return reading;
}
