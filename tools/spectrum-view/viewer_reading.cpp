#include "tools/spectrum-view/viewer_reading.h"

#include <cstring>

#include "platform/module_ids.h"
#include "tools/common/record_text.h"

bool Reading::operator==(const Reading& other) const {
    return seen == other.seen && hr == other.hr && std::memcmp(&record, &other.record, sizeof(record)) == 0;
}

Reading ReadRecord(IPropertyStore* store) {
    Reading reading;
    PROPVARIANT value{};
    reading.hr = store->GetValue(PKEY_SpectrumData, &value);
    if (FAILED(reading.hr)) {
        reading.seen = Seen::Unreadable;
    } else if (value.vt == VT_BLOB && value.blob.cbSize == sizeof(SpectrumRecord)) {
        std::memcpy(&reading.record, value.blob.pBlobData, sizeof(SpectrumRecord));
        reading.seen = IsZeroRecord(reading.record) ? Seen::Zero : Seen::Live;
    }
    PropVariantClear(&value);
    return reading;
}
