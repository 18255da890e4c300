// spectrum-replay: runs recorded analysis blocks through the analyser's block-to-record function.
#include <cstdio>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/common/command_line.h"
#include "tools/common/tool_error.h"
#include "tools/spectrum-replay/binary_streams.h"
#include "tools/spectrum-replay/replay.h"

namespace {

int ReplayMain(int argc, char** argv) {
    CLI::App app{
        "Reads 16648-byte analysis blocks from the file, or from standard input when none is "
        "named, and writes one 472-byte spectrum record per block to standard output. The "
        "smoothing carries from block to block."};
    std::string inputPath;
    bool text = false;
    app.add_option("file", inputPath, "File of analysis blocks; standard input when omitted");
    app.add_flag("--text", text, "Print each record as one line of 118 integers instead");
    // False means there is nothing to run, so the tool ends successfully before it touches a
    // stream.
    if (!ParseCommandLine(app, argc, argv)) return kExitSuccess;

    // Must come before the first read or write, or translated line ends could alter the records.
    UseBinaryStandardStreams();

    FILE* in = inputPath.empty() ? stdin : OpenBinaryFile(inputPath);
    // Holds null for standard input, which is then left open; a named file is closed on return and
    // also when the replay throws.
    std::unique_ptr<FILE, decltype(&std::fclose)> closing(in != stdin ? in : nullptr, std::fclose);
    ReplayBlocks(in, stdout, text ? RecordFormat::Text : RecordFormat::Binary);
    return kExitSuccess;
}

}  // namespace

// What ReplayMain throws, such as a file that cannot be opened, becomes an error line and an exit
// status in ToolMain.
int main(int argc, char** argv) { return ToolMain("spectrum-replay", argc, argv, ReplayMain); }
