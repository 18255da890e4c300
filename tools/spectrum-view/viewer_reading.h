// The polls of the store the viewer reads: what the published value held, and whether its
// publisher still renews it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/spectrum_record.h"
#include "platform/com.h"

// Stale: a record (or the host's placeholder between passes) not renewed for kStaleSeconds, left
// by a host that died.
enum class Seen { Nothing, Live, Stale, Zero, Unreadable };

// Five analysis periods: a running host renews the store every 200 ms.
constexpr double kStaleSeconds = 1.0;
// How long a view goes without a live record before it says where records come from.
constexpr double kHintSeconds = 4.0;

struct Reading {
    Seen seen = Seen::Nothing;
    SpectrumRecord record{};
    HRESULT hr = S_OK;

    bool operator==(const Reading& other) const;
};

// What the console view and the window say of what they saw, worded once for both.
// A record that its host keeps renewing.
std::string LiveRecordText();
// A record no longer renewed: its host ended without its zero record, or hangs.
std::string StaleRecordText();
// The zero record: the host unlocked, or the stream is silent.
std::string ZeroRecordText();
// No value yet, or one that is not a record.
std::string NoRecordText();
// The store's value could not be read, and why.
std::string UnreadableStoreText(const std::string& why);
// Why a view that does not listen sees no record: the engine runs the effect only while a client
// captures from the endpoint. `how`: how to have the view keep a capture open.
std::string CaptureHintText(const std::string& how);
// The capture stream a view keeps open could not be opened or was lost, and why.
std::string NotListeningText(const std::string& why);

// One store's readings, poll after poll. The Windows offline host's placeholder between passes
// shows the record it carries; one that carries none, or any other value that is not a record, is
// no new state: the record before it stays shown.
class RecordWatch {
public:
    // PKEY_SpectrumData of the store now, on the steady clock's `now` (seconds). `sinceWritten`:
    // how long ago the store was last written, where the platform tells; without it a value is
    // renewed when its bytes change. The zero record stays zero, however old.
    Reading Next(IPropertyStore* store, std::optional<double> sinceWritten, double now);
    // Whether the polls have shown no live record for kHintSeconds by `now`: since the first poll,
    // or since the last that was live.
    bool LongWithoutRecords(double now) const;

private:
    Reading Read(IPropertyStore* store, std::optional<double> sinceWritten, double now);

    std::optional<double> liveAt_;  // the first poll's time, then the last live poll's
    std::vector<BYTE> value_;       // the value last read, as bytes
    double changedAt_ = 0;
    Reading shown_;  // Live, Zero or Nothing: what the latest record said
};
