/*
 * Prints a record and tests it for all zeros. RecordLine and IsZeroRecord work on its raw memory,
 * so they follow its layout without naming fields.
 */
#include "tools/display/record_text.h"

#include <cstring>

namespace {
constexpr size_t kIntegers = sizeof(SpectrumRecord) / sizeof(INT32);
}

std::string RecordLine(const SpectrumRecord& record) {
    INT32 values[kIntegers];
    // The copy gives the values in field order, which holds only while the record consists of
    // INT32 members.
    std::memcpy(values, &record, sizeof(values));
    std::string line;
    for (size_t i = 0; i < kIntegers; ++i) {
        if (i) line += ' ';
        line += std::to_string(values[i]);
    }
    return line;
}

std::string EngineValuesText(const SpectrumRecord& record) {
    return "engine value 1: " + std::to_string(record.nHeader11) +
           "   engine value 2: " + std::to_string(record.nHeader12);
}

bool IsZeroRecord(const SpectrumRecord& record) {
    static const SpectrumRecord zero{};
    return std::memcmp(&record, &zero, sizeof(zero)) == 0;
}
