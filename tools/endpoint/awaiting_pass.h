// What the Windows offline host leaves in the endpoint store between passes, where the effect
// publishes only 472-byte records: a 4-byte tag, then the record of the pass before (none before
// the first). So a pass that publishes the very record of the one before still changes the store,
// and a viewer that looks once while the placeholder stands still sees the latest record.
#pragma once

#include <optional>
#include <vector>

#include "analysis/spectrum_record.h"

// The placeholder that follows the pass that published `record`; with no record, the tag alone.
std::vector<BYTE> AwaitingPass(const std::vector<BYTE>& record);
bool IsAwaitingPass(const std::vector<BYTE>& value);
// The record a placeholder carries: none when `value` is no placeholder or carries none.
std::optional<SpectrumRecord> RecordAwaitingPass(const std::vector<BYTE>& value);
