// The spectrum-replay tool, run as a process on files made here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effect/block_analysis.h"
#include "tests/analysis/signals.h"

// POSIX has programs declare environ themselves; Run hands it to the tool so that it inherits the
// test's environment.
extern char** environ;

namespace {

static_assert(std::endian::native == std::endian::little, "blocks and records are written raw");

// exitCode stays -1 if the tool cannot be started and is also -1 if a signal ends it, which no
// normal exit status can equal.
struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// a tool run reads it.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Gives each test a directory of its own, named after the test and the process id, so that test
// processes running side by side do not overwrite each other's input and output files.
class ReplayToolTest : public testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = testing::TempDir() + "replay-" + info->name() + "-" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs the tool with stdin from a file, stdout and stderr to files; no shell in between.
    ToolRun Run(std::vector<std::string> args, const std::string& stdinPath = "/dev/null") {
        const std::string outPath = dir + "stdout", errPath = dir + "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        args.insert(args.begin(), SPECTRUM_REPLAY_PATH);
        std::vector<char*> argv;
        // argv points into the strings held by args, so args must not change from here on; that is
        // why the program path is inserted before this loop. The closing null pointer marks the
        // end of the list.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);

        ToolRun run;
        pid_t pid;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << "cannot start " << argv[0];
        // pid has no usable value when the start failed, so the wait below must not be reached.
        if (spawned != 0) return run;
        int status = 0;
        // The output files are complete only once the process has ended, so the wait comes before
        // both reads.
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(outPath);
        run.err = ReadFile(errPath);
        return run;
    }
};

// Two blocks that differ in every part the record shows; the second is silent, so its levels
// exist only through the smoothing carried over from the first.
std::vector<AnalysisBlock> TwoBlocks() {
    std::vector<AnalysisBlock> blocks(2);
    const Sequence sine = SineSequence(99, 32767), constant = ConstantSequence(2048.0f);
    std::memcpy(blocks[0].fBandSamples, sine.data(), sizeof blocks[0].fBandSamples);
    std::memcpy(blocks[0].fBinSamples, constant.data(), sizeof blocks[0].fBinSamples);
    // Fractions that tell truncation from other roundings: 44100.7 must become 44100, not 44101,
    // and -2.5 must become -2, not -3.
    blocks[0].fHeader[11] = 44100.7f;
    blocks[0].fHeader[12] = -2.5f;
    blocks[1].fHeader[11] = std::numeric_limits<float>::quiet_NaN();
    return blocks;
}

std::string BlockBytes(const std::vector<AnalysisBlock>& blocks) {
    return std::string(reinterpret_cast<const char*>(blocks.data()), blocks.size() * sizeof(AnalysisBlock));
}

// One state passes through all blocks in order, because a record depends on the smoothing left by
// the blocks before it. The tool is expected to carry its state the same way.
std::vector<SpectrumRecord> ExpectedRecords(const std::vector<AnalysisBlock>& blocks) {
    auto state = InitializedState();
    std::vector<SpectrumRecord> records(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) ComputeSpectrumRecord(*state, blocks[i], records[i]);
    return records;
}

std::string RecordBytes(const std::vector<SpectrumRecord>& records) {
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(SpectrumRecord));
}

TEST_F(ReplayToolTest, WritesOneRecordPerBlockFromAFileOrStandardInput) {
    const std::vector<AnalysisBlock> blocks = TwoBlocks();
    const std::vector<SpectrumRecord> expected = ExpectedRecords(blocks);
    // The second block is silent, so its 73 comes from the first block's level decaying by 0.7. A
    // state started anew for each block would give 0 there. These checks make sure the expected
    // records can reveal that mistake.
    ASSERT_EQ(expected[0].nBandLevels[10], 105);
    ASSERT_EQ(expected[1].nBandLevels[10], 73);
    WriteFile(dir + "blocks", BlockBytes(blocks));

    // Both runs finish before the loop body starts: the first names the file as an argument, the
    // second has it as standard input.
    for (const ToolRun& run : {Run({dir + "blocks"}), Run({}, dir + "blocks")}) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.size(), 2 * sizeof(SpectrumRecord));
        // Comparing inside EXPECT_TRUE keeps raw record bytes out of the failure message.
        EXPECT_TRUE(run.out == RecordBytes(expected)) << "records differ from the function's";
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(ReplayToolTest, EmptyInputGivesNoRecords) {
    WriteFile(dir + "empty", "");
    const ToolRun run = Run({dir + "empty"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
}

TEST_F(ReplayToolTest, ACutShortBlockFailsAfterTheCompleteRecords) {
    const std::vector<AnalysisBlock> blocks = TwoBlocks();
    // One whole block followed by the first 100 bytes of the second.
    const std::string bytes = BlockBytes(blocks).substr(0, sizeof(AnalysisBlock) + 100);
    WriteFile(dir + "short", bytes);

    const ToolRun run = Run({dir + "short"});
    EXPECT_NE(run.exitCode, 0);
    // The record of the complete block must already be in the output although the run as a whole
    // fails.
    EXPECT_TRUE(run.out == RecordBytes(ExpectedRecords({blocks[0]})));
    EXPECT_NE(run.err.find("cut short"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("100 of 16648 bytes"), std::string::npos) << run.err;
}

TEST_F(ReplayToolTest, TextPrintsEachRecordAsALineOf118Integers) {
    const std::vector<AnalysisBlock> blocks = TwoBlocks();
    const std::vector<SpectrumRecord> expected = ExpectedRecords(blocks);
    WriteFile(dir + "blocks", BlockBytes(blocks));

    const ToolRun run = Run({"--text", dir + "blocks"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    for (const SpectrumRecord& record : expected) {
        ASSERT_TRUE(std::getline(lines, line));
        INT32 values[118];
        // The record is read as 118 consecutive 32-bit integers, so the numbers on a line must
        // follow the order of its fields in memory.
        std::memcpy(values, &record, sizeof values);
        std::string wanted;
        for (INT32 value : values) {
            if (!wanted.empty()) wanted += ' ';
            wanted += std::to_string(value);
        }
        EXPECT_EQ(line, wanted);
    }
    EXPECT_FALSE(std::getline(lines, line)) << "extra line: " << line;
    // getline also accepts a last line without a newline, so the final terminator needs its own
    // check.
    EXPECT_EQ(run.out.back(), '\n');
}

TEST_F(ReplayToolTest, ReportsAMissingFile) {
    const ToolRun run = Run({dir + "missing"});
    EXPECT_NE(run.exitCode, 0);
    // A failed open must leave standard output empty and name the path on standard error, so that
    // a consumer of the records never receives message text.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(dir + "missing"), std::string::npos) << run.err;
}

TEST_F(ReplayToolTest, HelpNamesTheOptions) {
    const ToolRun run = Run({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("--text"), std::string::npos) << run.out;
    // 16648 is the size of one input block in bytes, the same number the cut-short message
    // reports.
    EXPECT_NE(run.out.find("16648"), std::string::npos) << run.out;
}

}  // namespace
