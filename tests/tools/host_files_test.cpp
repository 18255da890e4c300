// apo-host's inputs and outputs as a careless or hostile user names them: special files, files
// named twice, files cut short, pipes, interrupts while the outputs are written.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>

#include "tests/tools/host_fixture.h"
#include "tests/tools/output_commit_cases.h"
#include "tools/common/tool_error.h"

namespace fs = std::filesystem;

namespace {

// Everything the pipe holds now.
std::string Drain(int fd) {
    std::string bytes;
    char chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof(chunk))) > 0;) bytes.append(chunk, size_t(n));
    return bytes;
}

// A ramp of 44.1 kHz frames in the format libsndfile writes.
void WriteSound(const std::string& path, int format, int channels, sf_count_t frames) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(size_t(frames * channels));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 101) / 101.0f - 0.5f;
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
}

// Inputs fed through a FIFO. An input the host refuses stays under the 64 KiB a pipe holds, so the
// feeder never blocks on a host that stops reading.
class HostInput : public HostRun {
protected:
    ToolRun HostOnPipe(const std::string& bytes, std::vector<std::string> args) {
        std::string pipe = out_ / "pipe";
        EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        std::thread feeder(
            [&] { std::ofstream(pipe, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size())); });
        args.insert(args.begin(), pipe);
        ToolRun run = Host(args);
        feeder.join();
        fs::remove(pipe);
        return run;
    }
};

TEST_F(HostRun, PipesAndDevicesAreWrittenInPlaceAndStayWhatTheyAre) {
    ASSERT_EQ(mkfifo((out_ / "pipe").c_str(), 0600), 0);
    int reader = open((out_ / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_symlink("/dev/zero", out_ / "zero.txt");  // writes to it are taken, as to /dev/null
    fs::create_symlink("/dev/null", out_ / "null.wav");

    ToolRun run = Host({"--seconds", "1", "--records", out_ / "pipe", "--records-text", out_ / "zero.txt", "--output",
                        out_ / "null.wav"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string piped = Drain(reader);
    close(reader);
    ASSERT_EQ(Host({"--seconds", "1", "--records", out_ / "r.bin"}).exitCode, 0);
    EXPECT_EQ(piped, ReadFile(out_ / "r.bin"));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(out_ / "pipe")));
    for (const char* name : {"zero.txt", "null.wav"}) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out_ / name))) << name;
        EXPECT_TRUE(fs::is_character_file(out_ / name)) << name;
    }
    EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"null.wav", "pipe", "r.bin", "zero.txt"}));
}

TEST_F(HostRun, AReplacedFileKeepsItsModeAndALongNameFindsRoomForItsTemporary) {
    std::ofstream(out_ / "private.bin") << "old";
    fs::permissions(out_ / "private.bin", fs::perms::owner_read | fs::perms::owner_write);
    std::string longName(250, 'n');  // the folder takes 255 bytes; ".name.XXXXXX" would not fit
    longName.replace(longName.size() - 4, 4, ".png");

    ToolRun run = Host({"--seconds", "1", "--records", out_ / "private.bin", "--picture", out_ / longName});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(out_ / "private.bin").size(), 6u * 472u);
    EXPECT_EQ(fs::status(out_ / "private.bin").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_GT(fs::file_size(out_ / longName), 0u);
    EXPECT_EQ(out_.Entries(), (std::vector<std::string>{longName, "private.bin"}));
}

TEST_F(HostRun, NamesOfOneFileAreRefusedBeforeAnyWork) {
    WriteFloatWav(out_ / "in.wav", 48000, 2, std::vector<float>(2 * 4800, 0.25f));
    const std::string input = ReadFile(out_ / "in.wav");
    fs::create_directory(out_ / "sub");
    fs::create_symlink(out_ / "in.wav", out_ / "link.wav");
    struct Case {
        std::vector<std::string> args;
        std::string cause;
    };
    const Case cases[] = {
        {{"--seconds", "1", "--output", out_ / "same.wav", "--records", out_ / "same.wav"},
         "one output would overwrite the other"},
        {{"--seconds", "1", "--records", out_ / "new.bin", "--records-text", out_ / "sub/../new.bin"},
         "one output would overwrite the other"},
        {{out_ / "in.wav", "--output", out_ / "sub/../in.wav"}, "the output would overwrite the input"},
        {{out_ / "in.wav", "--records", out_ / "link.wav"}, "the output would overwrite the input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        ToolRun run = Host(c.args);
        ExpectOneLineFailure(run, kExitFailure, "apo-host: ", "are the same file: " + c.cause);
        EXPECT_TRUE(fs::is_empty(out_ / "sub"));
        EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"in.wav", "link.wav", "sub"}));
        EXPECT_EQ(ReadFile(out_ / "in.wav"), input);
    }
}

TEST_F(HostRun, AFileCutShortIsAnErrorNotTheEndOfTheAudio) {
    fs::create_directory(out_ / "results");
    auto cut = [&](const std::string& name, uintmax_t bytes) { fs::resize_file(out_ / name, bytes); };
    WriteSound(out_ / "header.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 132300);
    cut("header.flac", 42);  // "fLaC" and the stream info, which declares the length
    WriteSound(out_ / "cut.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000);
    cut("cut.wav", 100000);  // the float header takes 88 bytes, a frame 8
    WriteSound(out_ / "cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 132300);
    cut("cut.aiff", 50000);
    struct Case {
        const char* name;
        std::string cause;
    };
    const Case cases[] = {
        {"header.flac", "it ends after 0 of the 132300 frames it declares"},
        {"cut.wav", "it ends after 12489 of the 48000 frames it declares"},
        {"cut.aiff", "it ends after 24973 of the 132300 frames it declares"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = Host({out_ / c.name, "--output", out_ / "results/o.wav", "--records", out_ / "results/r.bin"});
        ExpectOneLineFailure(run, kExitFailure, "apo-host: ", "cannot read " + out_ / c.name + ": " + c.cause);
        EXPECT_TRUE(fs::is_empty(out_ / "results"));
    }
}

TEST_F(HostInput, APipeIsReadAsAStream) {
    std::vector<float> samples(2 * 12000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 97) / 97.0f - 0.5f;
    WriteFloatWav(out_ / "in.wav", 48000, 2, samples);
    ToolRun run = HostOnPipe(ReadFile(out_ / "in.wav"), {"--output", out_ / "out.wav"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("processed   12000 frames"), std::string::npos) << run.out;
    SF_INFO info;
    EXPECT_EQ(ReadFloats(out_ / "out.wav", info), samples);
}

// --seconds with an input takes its first seconds: the same samples and the same first records as
// the whole input gives; a cut past the end takes all of it.
TEST_F(HostInput, SecondsCutsAnInputToItsFirstSeconds) {
    ASSERT_EQ(Host({"--seconds", "2", "--output", out_ / "whole.wav", "--records", out_ / "whole.bin"}).exitCode, 0);
    ToolRun cut =
        Host({out_ / "whole.wav", "--seconds", "0.5", "--output", out_ / "cut.wav", "--records", out_ / "cut.bin"});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_NE(cut.out.find("input       " + out_ / "whole.wav" + ", its first 0.500 s"), std::string::npos) << cut.out;
    EXPECT_NE(cut.out.find("processed   24000 frames"), std::string::npos) << cut.out;
    SF_INFO info;
    std::vector<float> whole = ReadFloats(out_ / "whole.wav", info);
    ASSERT_EQ(whole.size(), 2u * 96000u);
    EXPECT_EQ(ReadFloats(out_ / "cut.wav", info), std::vector<float>(whole.begin(), whole.begin() + 2 * 24000));
    // Two spectra, then the zero record.
    std::string records = ReadFile(out_ / "cut.bin");
    ASSERT_EQ(records.size(), 3u * 472u);
    EXPECT_EQ(records.substr(0, 2 * 472), ReadFile(out_ / "whole.bin").substr(0, 2 * 472));

    ToolRun past = Host({out_ / "whole.wav", "--seconds", "5"});
    ASSERT_EQ(past.exitCode, 0) << past.err;
    EXPECT_NE(past.out.find("processed   96000 frames"), std::string::npos) << past.out;
}

// The records go to a pipe that the test does not read until the host is stuck writing them: the
// interrupt comes while the outputs are written, and the audio and the picture are never put in place.
TEST_F(HostRun, AnInterruptWhileTheOutputsAreWrittenFailsTheRun) {
    ASSERT_EQ(mkfifo((out_ / "pipe").c_str(), 0600), 0);
    int reader = open((out_ / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // 301 records of 472 bytes: more than the pipe holds.
    StartedTool host(HostArgs(
        {"--seconds", "60", "--output", out_ / "o.wav", "--picture", out_ / "p.png", "--records", out_ / "pipe"}));
    pollfd ready{reader, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 20000), 1);
    usleep(20000);
    kill(host.pid(), SIGINT);
    fcntl(reader, F_SETFL, 0);
    std::string piped = Drain(reader);
    close(reader);
    ToolRun run = host.Finish();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "apo-host: interrupted\n");
    EXPECT_LT(piped.size(), 301u * 472u);
    EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"pipe"}));
}

TEST_F(HostRun, FileNamesArePrintedWithTheirControlCharactersEscaped) {
    ToolRun run = Host({out_ / "a\x1b]0;owned\x07.wav"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "apo-host: cannot read " + out_ / "a\\x1B]0;owned\\x07.wav" + ": no such file\n");
}

// Block decoders fill a block that a pipe cuts short from their buffer: without a check the
// tail would come out as noise. The whole file still goes through.
TEST_F(HostInput, AFileCutShortIsRefusedThroughAPipeAsByName) {
    fs::create_directory(out_ / "results");
    struct Case {
        const char* name;
        int format;
        std::string byName;
        std::string throughPipe;
    };
    const Case cases[] = {
        {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, "20286 of the 49188", "20286 of the 49068"},
        {"ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, "20286 of the 40990", "20286 of the 49008"},
        {"pcm.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, "23994 of the 48000", "23994 of the 48000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSound(out_ / c.name, c.format, 1, 48000);
        ToolRun whole = HostOnPipe(ReadFile(out_ / c.name), {"--output", out_ / "whole.wav"});
        EXPECT_EQ(whole.exitCode, 0) << whole.err;
        EXPECT_EQ(whole.err, "");
        fs::resize_file(out_ / c.name, fs::file_size(out_ / c.name) / 2);
        std::vector<std::string> outputs{"--output", out_ / "results/o.wav", "--records", out_ / "results/r.bin"};
        std::vector<std::string> byName = outputs;
        byName.insert(byName.begin(), out_ / c.name);
        ExpectOneLineFailure(Host(byName), kExitFailure, "apo-host: ",
                             "cannot read " + out_ / c.name + ": it ends after " + c.byName + " frames it declares");
        EXPECT_TRUE(fs::is_empty(out_ / "results"));
        ExpectOneLineFailure(
            HostOnPipe(ReadFile(out_ / c.name), outputs), kExitFailure,
            "apo-host: ", "cannot read " + out_ / "pipe" + ": it ends after " + c.throughPipe + " frames it declares");
        EXPECT_TRUE(fs::is_empty(out_ / "results"));
    }
}

// A WAV written as it streams puts 0xFFFFFFFF in its RIFF and data sizes, an AU in its data size; a
// FLAC encoded from a pipe gives 0 total samples. All are read to the end of their data.
TEST_F(HostInput, AFileOfUnknownLengthIsReadToTheEndOfItsData) {
    auto patch = [&](const std::string& name, size_t at, const std::string& bytes) {
        std::string file = ReadFile(out_ / name);
        file.replace(at, bytes.size(), bytes);
        std::ofstream(out_ / name, std::ios::binary).write(file.data(), std::streamsize(file.size()));
    };
    SF_INFO info;
    WriteSound(out_ / "stream.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 12000);
    std::vector<float> samples = ReadFloats(out_ / "stream.wav", info);
    patch("stream.wav", 4, "\xFF\xFF\xFF\xFF");
    patch("stream.wav", ReadFile(out_ / "stream.wav").find("data") + 4, "\xFF\xFF\xFF\xFF");
    WriteSound(out_ / "stream.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, 12000);
    patch("stream.au", 8, "\xFF\xFF\xFF\xFF");
    WriteSound(out_ / "zero.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 12000);
    // The 36 bits of total samples end the stream info's first 8 bytes, after "fLaC" and its block header.
    std::string flac = ReadFile(out_ / "zero.flac");
    patch("zero.flac", 21, std::string{char(flac[21] & 0xF0), 0, 0, 0, 0});
    auto expectWhole = [&](const ToolRun& run) {
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("processed   12000 frames"), std::string::npos) << run.out;
        SF_INFO written;
        EXPECT_EQ(ReadFloats(out_ / "out.wav", written), samples);
    };
    struct Case {
        const char* name;
        bool throughPipe;  // libsndfile reads FLAC only from a file it can seek
    };
    for (Case c : {Case{"stream.wav", true}, Case{"stream.au", true}, Case{"zero.flac", false}}) {
        SCOPED_TRACE(c.name);
        expectWhole(Host({out_ / c.name, "--output", out_ / "out.wav"}));
        if (c.throughPipe) expectWhole(HostOnPipe(ReadFile(out_ / c.name), {"--output", out_ / "out.wav"}));
    }
}

// An interrupt while the host waits for a pipe, for its writer or for its header, ends the run as
// any interrupt does. The writer goes away after the interrupt, so that the host ends either way.
TEST_F(HostRun, AnInterruptBeforeAPipesHeaderIsAnInterrupt) {
    std::string pipe = out_ / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (bool writer : {false, true}) {
        SCOPED_TRACE(writer ? "waiting for the header" : "waiting for a writer");
        StartedTool host(HostArgs({pipe, "--output", out_ / "o.wav", "--records", out_ / "r.bin"}));
        int fd = writer ? open(pipe.c_str(), O_WRONLY) : -1;  // returns once the host opened it
        usleep(100000);
        kill(host.pid(), SIGINT);
        if (fd >= 0) close(fd);
        ToolRun run = host.FinishWithin(20);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "apo-host: interrupted\n");
        EXPECT_EQ(out_.Entries(), std::vector<std::string>{"pipe"});
    }
}

// libsndfile reads FLAC only from a file it can seek: through a pipe the run says so, and by name
// the same bytes go through.
TEST_F(HostInput, FlacThroughAPipeIsRefusedNamingThePipe) {
    fs::create_directory(out_ / "results");
    WriteSound(out_ / "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 12000);
    ExpectOneLineFailure(
        HostOnPipe(ReadFile(out_ / "in.flac"), {"--output", out_ / "results/o.wav"}), kExitFailure,
        "apo-host: ", "cannot read " + out_ / "pipe" + ": FLAC cannot be read through a pipe; give the file by name");
    EXPECT_TRUE(fs::is_empty(out_ / "results"));
    ToolRun byName = Host({out_ / "in.flac", "--output", out_ / "results/o.wav"});
    EXPECT_EQ(byName.exitCode, 0) << byName.err;
}

// A run held in the middle: its input is a FIFO that the test feeds a part of, and it goes on
// only when the test feeds the rest. Once the first part is taken, every output is open.
class HostHeld : public HostRun {
protected:
    void Start(std::vector<std::string> outputs) {
        std::vector<float> samples(2 * 48000 * 3);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 89) / 89.0f - 0.5f;
        WriteFloatWav(input_ / "in.wav", 48000, 2, samples);
        ASSERT_EQ(mkfifo((input_ / "pipe").c_str(), 0600), 0);
        outputs.insert(outputs.begin(), input_ / "pipe");
        host_.emplace(HostArgs(outputs));
        feed_ = open((input_ / "pipe").c_str(), O_WRONLY);
        ASSERT_GE(feed_, 0);
        bytes_ = ReadFile(input_ / "in.wav");
        Feed(0, 1 << 20);  // far more than the pipe holds and the header takes
    }
    void FeedTheRest() {
        Feed(1 << 20, bytes_.size());
        close(feed_);
    }
    void Feed(size_t from, size_t to) {
        for (size_t at = from; at < to;) {
            ssize_t n = write(feed_, bytes_.data() + at, to - at);
            ASSERT_GT(n, 0);
            at += size_t(n);
        }
    }
    void TearDown() override {
        if (host_) host_->FinishWithin(20);
    }

    TempFolder input_;
    std::optional<StartedTool> host_;
    std::string bytes_;
    int feed_ = -1;
};

// The commit's table, through the host as a user runs it. A target refused when it is opened
// fails the run before any work, with nothing written; one made bad while the run goes fails it at
// its end, and the other outputs, whole by then, are not put in place either.
class OutputCommit : public HostHeld, public testing::WithParamInterface<CommitRefusal> {};

TEST_P(OutputCommit, ARefusedTargetLeavesEveryOutputAsItWas) {
    const CommitRefusal& c = GetParam();
    const std::string target = out_ / c.target;
    const std::string cause = "cannot write " + target + ": " + c.Cause();
    if (!c.whileWritten) {
        fs::create_directory(out_ / "results");
        MakeBadTarget(c.bad, target);
        ToolRun run = Host({"--seconds", "1", "--records", target, "--picture", out_ / "results/p.png"});
        ExpectOneLineFailure(run, kExitFailure, "apo-host: ", cause);
        EXPECT_TRUE(fs::is_empty(out_ / "results"));
    } else {
        for (const char* name : {"o.wav", c.target, "p.png"}) std::ofstream(out_ / name) << "old " << name;
        Start({"--output", out_ / "o.wav", "--records", target, "--picture", out_ / "p.png"});
        MakeBadTarget(c.bad, target);
        FeedTheRest();
        ToolRun run = std::exchange(host_, std::nullopt)->FinishWithin(20);
        EXPECT_EQ(run.exitCode, kExitFailure);
        EXPECT_EQ(run.err, "apo-host: " + cause + "\n");
        for (const char* name : {"o.wav", "p.png"})
            EXPECT_TRUE(ReadFile(out_ / name) == "old " + std::string(name)) << name;
        std::vector<std::string> left{"o.wav", c.target, "p.png"};
        std::sort(left.begin(), left.end());
        EXPECT_EQ(out_.Entries(), left);
    }
    ExpectAsMade(c.bad, target);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputCommit, testing::ValuesIn(CommitRefusals()),
                         [](const testing::TestParamInfo<CommitRefusal>& info) { return info.param.name; });

// kill -9 gives no handler a chance: what the run wrote is gone with it.
TEST_F(HostHeld, AKilledRunLeavesNoTemporary) {
    std::ofstream(out_ / "o.wav") << "old";
    Start({"--output", out_ / "o.wav", "--records", out_ / "r.bin", "--records-text", out_ / "r.txt"});
    kill(host_->pid(), SIGKILL);
    EXPECT_EQ(std::exchange(host_, std::nullopt)->FinishWithin(20).exitCode, 128 + SIGKILL);
    close(feed_);
    EXPECT_EQ(out_.Entries(), std::vector<std::string>{"o.wav"});
    EXPECT_TRUE(ReadFile(out_ / "o.wav") == "old");
}

TEST_F(HostRun, ADanglingLinkGetsTheFileItNamesAndStaysALink) {
    fs::create_directory(out_ / "real");
    fs::create_symlink("real/records.bin", out_ / "records.bin");
    ToolRun run = Host({"--seconds", "1", "--records", out_ / "records.bin"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out_ / "records.bin")));
    EXPECT_EQ(fs::file_size(out_ / "real/records.bin"), 6u * 472u);
    EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"real", "records.bin"}));
}

// Another user's link in a folder anyone may write (/tmp), naming root's file: root's run does
// not follow it, as the kernel would not.
TEST_F(HostRun, ALinkAnotherUserPlantedInASharedStickyFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's link takes root";
    fs::create_directory(out_ / "shared");
    fs::permissions(out_ / "shared", fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(out_ / "victim") << "root's";
    fs::create_symlink(out_ / "victim", out_ / "shared/records.bin");
    ASSERT_EQ(lchown((out_ / "shared/records.bin").c_str(), 65534, 65534), 0);
    ToolRun run = Host({"--seconds", "1", "--records", out_ / "shared/records.bin"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "apo-host: cannot write " + out_ / "shared/records.bin" + ": the symbolic link " +
                           out_ / "shared/records.bin" +
                           " is another user's, in a sticky folder anyone may write: not followed\n");
    EXPECT_EQ(ReadFile(out_ / "victim"), "root's");
    EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"shared", "victim"}));
}

}  // namespace
