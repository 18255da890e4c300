// One poll of the store the viewer reads: what the published value held.
#pragma once

#include "analysis/spectrum_record.h"
#include "platform/com.h"

// Nothing: no value, or one that is not a record (the host's placeholder between passes).
enum class Seen { Nothing, Live, Zero, Unreadable };

struct Reading {
    Seen seen = Seen::Nothing;
    SpectrumRecord record{};
    HRESULT hr = S_OK;

    bool operator==(const Reading& other) const;
};

// PKEY_SpectrumData of the store, as the viewer sees it.
Reading ReadRecord(IPropertyStore* store);
