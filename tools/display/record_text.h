// Spectrum records as text and as facts a viewer shows.
#pragma once

#include <string>

#include "analysis/spectrum_record.h"

// The 118 integers of the record, space-separated, in field order.
std::string RecordLine(const SpectrumRecord& record);

// The record's first two integers, the engine module's own values (the reference engine's: the
// peak of channels 0 and 1 times 100): "engine value 1: 8   engine value 2: 8".
std::string EngineValuesText(const SpectrumRecord& record);

// The record published at unlock, or by a silent stream: every byte zero.
bool IsZeroRecord(const SpectrumRecord& record);
