/*
 * Builds and reads the placeholder value: the tag alone, or the tag followed by one whole record.
 * The reading functions check both tag and size, so a bare record is told apart by its length.
 */
#include "tools/endpoint/awaiting_pass.h"

#include <cstring>

namespace {

constexpr BYTE kTag[4] = {'w', 'a', 'i', 't'};

bool HasTag(const std::vector<BYTE>& value) {
    return value.size() >= sizeof(kTag) && std::memcmp(value.data(), kTag, sizeof(kTag)) == 0;
}

}  // namespace

std::vector<BYTE> AwaitingPass(const std::vector<BYTE>& record) {
    // Input of any other size, empty included, is dropped and leaves the tag alone.
    const size_t carried = record.size() == sizeof(SpectrumRecord) ? record.size() : 0;
    std::vector<BYTE> value(sizeof(kTag) + carried);
    std::memcpy(value.data(), kTag, sizeof(kTag));
    if (carried) std::memcpy(value.data() + sizeof(kTag), record.data(), carried);
    return value;
}

bool IsAwaitingPass(const std::vector<BYTE>& value) {
    return HasTag(value) && (value.size() == sizeof(kTag) || value.size() == sizeof(kTag) + sizeof(SpectrumRecord));
}

std::optional<SpectrumRecord> RecordAwaitingPass(const std::vector<BYTE>& value) {
    // The exact size keeps the copy below within the value and fills the whole record.
    if (!HasTag(value) || value.size() != sizeof(kTag) + sizeof(SpectrumRecord)) return std::nullopt;
    SpectrumRecord record;
    std::memcpy(&record, value.data() + sizeof(kTag), sizeof(record));
    return record;
}
