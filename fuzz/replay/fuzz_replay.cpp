// The replay loop over arbitrary bytes as its input file, in both output formats: every whole
// block gives one record, a cut-short last block ends the run with one message, nothing else.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/spectrum_record.h"
#include "effect/analysis_block.h"
#include "tools/common/tool_error.h"
#include "tools/spectrum-replay/replay.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// What the run wrote, and the failure that ended it ("" for none).
struct Run {
    std::string out;
    std::string err;
};

// Streams in memory, so that a run makes no system call for its files.
Run Replay(const uint8_t* data, size_t size, RecordFormat format) {
    char* outBytes = nullptr;
    size_t outSize = 0;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    FILE* out = open_memstream(&outBytes, &outSize);
    Check(in && out);
    std::string err;
    try {
        ReplayBlocks(in, out, format);
    } catch (const ToolError& failure) {
        err = failure.what();
        Check(!err.empty());
    }
    std::fclose(in);
    std::fclose(out);
    Run run{std::string(outBytes, outSize), err};
    std::free(outBytes);
    return run;
}

size_t Count(const std::string& text, char c) {
    size_t n = 0;
    for (char x : text) n += x == c;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t blocks = size / sizeof(AnalysisBlock);
    const bool whole = size % sizeof(AnalysisBlock) == 0;
    const Run binary = Replay(data, size, RecordFormat::Binary);
    Check(binary.err.empty() == whole && Count(binary.err, '\n') == 0);
    Check(binary.out.size() == blocks * sizeof(SpectrumRecord));
    const Run text = Replay(data, size, RecordFormat::Text);
    Check(text.err == binary.err);
    Check(Count(text.out, '\n') == blocks && Count(text.out, ' ') == blocks * (sizeof(SpectrumRecord) / 4 - 1));
    return 0;
}
