#include "tools/spectrum-replay/replay.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "analysis/spectrum_pass.h"
#include "effect/block_analysis.h"
#include "tools/common/tool_error.h"

namespace {

// The codec loops step four bytes at a time and would run past the end of a struct whose size is
// not a multiple of four.
static_assert(sizeof(AnalysisBlock) % 4 == 0 && sizeof(SpectrumRecord) % 4 == 0);

uint32_t LoadLittleEndian32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void StoreLittleEndian32(uint32_t value, unsigned char* bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Both layouts are runs of 32-bit words, so a word-by-word byte order change is the whole codec.
void DecodeBlock(const unsigned char* bytes, AnalysisBlock& block) {
    auto* words = reinterpret_cast<unsigned char*>(&block);
    for (size_t i = 0; i < sizeof(AnalysisBlock); i += 4) {
        const uint32_t word = LoadLittleEndian32(bytes + i);
        std::memcpy(words + i, &word, 4);
    }
}

void EncodeRecord(const SpectrumRecord& record, unsigned char* bytes) {
    const auto* words = reinterpret_cast<const unsigned char*>(&record);
    for (size_t i = 0; i < sizeof(SpectrumRecord); i += 4) {
        uint32_t word;
        std::memcpy(&word, words + i, 4);
        StoreLittleEndian32(word, bytes + i);
    }
}

bool WriteRecord(const SpectrumRecord& record, FILE* out, RecordFormat format) {
    if (format == RecordFormat::Binary) {
        unsigned char bytes[sizeof(SpectrumRecord)];
        EncodeRecord(record, bytes);
        return std::fwrite(bytes, 1, sizeof bytes, out) == sizeof bytes;
    }
    // Text shows each word as a signed integer, so a word of 0xFFFFFFFF prints as -1.
    int32_t values[sizeof(SpectrumRecord) / 4];
    std::memcpy(values, &record, sizeof values);
    for (size_t i = 0; i < std::size(values); ++i)
        if (std::fprintf(out, i == 0 ? "%ld" : " %ld", long(values[i])) < 0) return false;
    return std::fputc('\n', out) != EOF;
}

}  // namespace

void ReplayBlocks(FILE* in, FILE* out, RecordFormat format) {
    // The smoothing starts at zero and carries from block to block, as over one locked stream; the
    // pass is the effect's, with the kernel for this processor.
    const auto analyser = std::make_unique<SpectrumAnalyser>();
    BuildHannWindow(analyser->state.fHannWindow);

    unsigned char bytes[sizeof(AnalysisBlock)];
    AnalysisBlock block;
    AnalysisSamples samples;
    SpectrumRecord record;
    for (;;) {
        const size_t got = std::fread(bytes, 1, sizeof bytes, in);
        if (std::ferror(in)) throw CannotRead("the input", std::strerror(errno));
        if (got == 0) break;
        if (got < sizeof bytes)
            throw ToolError("the last block is cut short: " + std::to_string(got) + " of " +
                            std::to_string(sizeof bytes) + " bytes");
        DecodeBlock(bytes, block);
        ReadAnalysisSamples(block, samples);
        analyser->ComputeRecord(samples, record);
        if (!WriteRecord(record, out, format)) throw ToolError("cannot write the output");
    }
    if (std::fflush(out) != 0) throw ToolError("cannot write the output");
}
