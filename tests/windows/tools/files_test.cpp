// The host's Windows file seams under Wine: WAV through mmio, the pending output, file identity
// and the console frame off a console.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/tools/output_commit_cases.h"
#include "tests/tools/tool_failure.h"
#include "tools/audio/audio_sink.h"
#include "tools/audio/audio_source.h"
#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/display/terminal_frame.h"
#include "tools/files/file_identity.h"
#include "tools/files/pending_file.h"
#include "tools/files/windows_file.h"

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) { return NarrowText(path.native()); }

// A folder of its own for each test, with a name past ASCII, removed after.
class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / fs::path(u8"host-files-tést");
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const char* name) const { return Utf8(folder_ / name); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(Utf8(entry.path().filename()));
        return names;
    }
    void WriteBytes(const char* name, const std::vector<unsigned char>& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::string ReadText(const char* name) const {
        std::ifstream in(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder_;
};

void Put32(std::vector<unsigned char>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}
void Put16(std::vector<unsigned char>& out, uint16_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}
void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

struct WavSpec {
    uint16_t tag;     // 1 PCM, 3 float, 0xFFFE extensible
    uint16_t subTag;  // for the extensible form
    uint16_t channels;
    uint16_t bits;
    std::vector<unsigned char> samples;
    uint32_t declaredBytes;  // the data chunk's size field
    bool extraChunks;        // fact and PEAK before the data, as libsndfile writes a float WAV
};

// A WAV as other programs write it, byte by byte.
std::vector<unsigned char> MakeWav(const WavSpec& spec) {
    std::vector<unsigned char> body;
    PutTag(body, "WAVE");
    PutTag(body, "fmt ");
    bool extensible = spec.tag == 0xFFFE;
    Put32(body, extensible ? 40 : 16);
    Put16(body, spec.tag);
    Put16(body, spec.channels);
    Put32(body, 48000);
    Put32(body, 48000u * spec.channels * spec.bits / 8);
    Put16(body, uint16_t(spec.channels * spec.bits / 8));
    Put16(body, spec.bits);
    if (extensible) {
        Put16(body, 22);
        Put16(body, spec.bits);
        Put32(body, 0);
        // The sub-format GUID: the format tag, then the rest of the base GUID.
        const unsigned char base[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        Put32(body, spec.subTag);
        body.insert(body.end(), std::begin(base), std::end(base));
    }
    if (spec.extraChunks) {
        PutTag(body, "fact");
        Put32(body, 4);
        Put32(body, uint32_t(spec.samples.size() / (spec.channels * spec.bits / 8)));
        PutTag(body, "PEAK");
        Put32(body, 8 + 8 * spec.channels);
        Put32(body, 1);
        Put32(body, 0);
        for (int c = 0; c < spec.channels; ++c) {
            Put32(body, 0);
            Put32(body, 0);
        }
    }
    PutTag(body, "data");
    Put32(body, spec.declaredBytes);
    body.insert(body.end(), spec.samples.begin(), spec.samples.end());
    std::vector<unsigned char> file;
    PutTag(file, "RIFF");
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Another data chunk after the last, as a careless editor appends one; the RIFF size counts it.
std::vector<unsigned char> WithSecondDataChunk(std::vector<unsigned char> wav) {
    PutTag(wav, "data");
    Put32(wav, 4);
    Put32(wav, 0);
    std::vector<unsigned char> size;
    Put32(size, uint32_t(wav.size() - 8));
    std::copy(size.begin(), size.end(), wav.begin() + 4);
    return wav;
}

std::vector<float> ReadAll(AudioSource& source) {
    std::vector<float> all, block(64 * source.Format().channels);
    while (size_t got = source.Read(block.data(), 64))
        all.insert(all.end(), block.begin(), block.begin() + got * source.Format().channels);
    return all;
}

// Integers scale by the full scale of their width, as libsndfile converts them on Linux.
TEST_F(Folder, IntegerAndFloatWavsReadAsLinuxReadsThem) {
    struct Case {
        const char* name;
        uint16_t tag, subTag, bits;
        std::vector<unsigned char> samples;  // two frames of two channels
        std::vector<float> expected;
        bool extraChunks;
    };
    const Case cases[] = {
        {"16",
         1,
         0,
         16,
         {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFF, 0xFF},
         {-1.0f, 32767 / 32768.0f, 1 / 32768.0f, -1 / 32768.0f},
         false},
        {"24",
         1,
         0,
         24,
         {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
         {-1.0f, 8388607 / 8388608.0f, 1 / 8388608.0f, -1 / 8388608.0f},
         false},
        {"32",
         1,
         0,
         32,
         {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0},
         {-1.0f, float(2147483647) / 2147483648.0f, 1 / 2147483648.0f, -0.5f},
         false},
        {"24 extensible",
         0xFFFE,
         1,
         24,
         {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
         {0.5f, -0.5f, 0.0f, -1.0f},
         false},
        {"float as libsndfile writes it",
         3,
         0,
         32,
         {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00},
         {0.5f, -1.0f, 1.5f, 0.0f},
         true},
        {"float extensible",
         0xFFFE,
         3,
         32,
         {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0},
         {0.5f, -1.0f, 1.5f, 0.0f},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("in.wav",
                   MakeWav({c.tag, c.subTag, 2, c.bits, c.samples, uint32_t(c.samples.size()), c.extraChunks}));
        std::unique_ptr<AudioSource> source = OpenAudioFile(Path("in.wav"));
        StreamFormat format = source->Format();
        EXPECT_EQ(format.channels, 2u);
        EXPECT_EQ(format.rate, 48000u);
        EXPECT_EQ(format.bitsPerSample, c.bits);
        EXPECT_EQ(format.isFloat, c.tag == 3 || c.subTag == 3);
        EXPECT_EQ(source->Frames(), 2u);
        EXPECT_EQ(ReadAll(*source), c.expected);
    }
}

TEST_F(Folder, WhatIsNotAWavTheHostReadsIsRefusedNamingTheCause) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* cause;
    };
    std::vector<unsigned char> samples(16, 0);
    const Case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "it is not a RIFF file"},
        {"8-bit", MakeWav({1, 0, 2, 8, samples, 16, false}), "it holds 8-bit integer samples"},
        {"double", MakeWav({3, 0, 2, 64, samples, 16, false}), "it holds 64-bit float samples"},
        {"a-law", MakeWav({6, 0, 2, 8, samples, 16, false}), "format tag 6"},
        {"extensible a-law", MakeWav({0xFFFE, 6, 2, 8, samples, 16, false}), "format tag 6"},
        {"empty data", MakeWav({1, 0, 2, 16, {}, 0, false}), "it holds no audio frames"},
        {"two data chunks", WithSecondDataChunk(MakeWav({1, 0, 2, 16, samples, 16, false})),
         "it has a second data chunk, and a WAV file holds one"},
        {"empty", {}, "the file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("in.wav", c.bytes);
        EXPECT_NE(ErrorOf([&] { OpenAudioFile(Path("in.wav")); }).find(c.cause), std::string::npos)
            << ErrorOf([&] { OpenAudioFile(Path("in.wav")); });
    }
    EXPECT_NE(ErrorOf([&] { OpenAudioFile(Path("missing.wav")); }).find("no such file"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { OpenAudioFile(Utf8(folder_)); }).find("it is a folder"), std::string::npos);
}

// A data chunk shorter than it says: every frame present is read, then the error names both counts.
TEST_F(Folder, ATruncatedWavEndsWithTheFramesReadAndDeclared) {
    std::vector<unsigned char> samples(4 * 60, 0);
    WriteBytes("in.wav", MakeWav({1, 0, 2, 16, samples, 4 * 100, false}));
    std::unique_ptr<AudioSource> source = OpenAudioFile(Path("in.wav"));
    EXPECT_EQ(source->Frames(), 100u);
    std::vector<float> block(2 * 50);
    EXPECT_EQ(source->Read(block.data(), 50), 50u);
    EXPECT_EQ(ErrorOf([&] { source->Read(block.data(), 50); }),
              "cannot read " + PathText(Path("in.wav")) + ": it ends after 60 of the 100 frames it declares");
}

// A WAV written as it streams leaves its RIFF and data sizes at 0xFFFFFFFF: its data is read to the
// end of the file, and no length is declared.
TEST_F(Folder, AWavOfUnknownLengthIsReadToTheEndOfTheFile) {
    std::vector<unsigned char> samples;
    std::vector<float> expected;
    for (int i = 0; i < 2 * 150; ++i) {
        Put16(samples, uint16_t(i * 64));
        expected.push_back(float(int16_t(i * 64)) / 32768.0f);
    }
    std::vector<unsigned char> wav = MakeWav({1, 0, 2, 16, samples, 0xFFFFFFFF, false});
    std::fill(wav.begin() + 4, wav.begin() + 8, 0xFF);
    WriteBytes("in.wav", wav);
    std::unique_ptr<AudioSource> source = OpenAudioFile(Path("in.wav"));
    EXPECT_EQ(source->Frames(), 0u);
    EXPECT_EQ(ReadAll(*source), expected);
}

// What the sink writes reads back sample for sample, for each channel layout of the header.
TEST_F(Folder, TheSinksFloatWavReadsBackExactly) {
    for (UINT32 channels : {1u, 2u, 6u}) {
        SCOPED_TRACE(channels);
        std::unique_ptr<AudioSource> sweep = MakeSweep(44100, channels, 0.25);
        std::vector<float> written = ReadAll(*sweep);
        written[0] = 1.75f;  // past full scale: float keeps it
        {
            AudioSink sink(Path("out.wav"), 44100, channels, written.size() / channels);
            for (size_t at = 0; at < written.size(); at += 441 * channels)
                sink.Write(&written[at], std::min<size_t>(441, (written.size() - at) / channels));
            sink.Finish();
            sink.File().Commit();
        }
        std::unique_ptr<AudioSource> back = OpenAudioFile(Path("out.wav"));
        StreamFormat format = back->Format();
        EXPECT_EQ(format.channels, channels);
        EXPECT_EQ(format.rate, 44100u);
        EXPECT_TRUE(format.isFloat);
        EXPECT_EQ(format.bitsPerSample, 32);
        EXPECT_EQ(back->Frames(), written.size() / channels);
        EXPECT_EQ(ReadAll(*back), written);
        back.reset();
        EXPECT_EQ(Names(), std::vector<std::string>{"out.wav"});
    }
}

TEST_F(Folder, TheSinkRefusesBeforeAnyWorkWhatItCannotWriteWhole) {
    uint64_t tooLong = (uint64_t(1) << 31) / 8;  // 2 GiB of stereo float
    EXPECT_NE(ErrorOf([&] {
                  AudioSink(Path("big.wav"), 48000, 2, tooLong);
              }).find("at most 2 GiB of audio, this run makes 2.0 GiB"),
              std::string::npos);
    EXPECT_NE(ErrorOf([&] { AudioSink(Path("out.flac"), 48000, 2, 100); }).find("WAV files only"), std::string::npos);
    EXPECT_TRUE(Names().empty());
    // Unfinished: nothing is left.
    { AudioSink(Path("out.wav"), 48000, 2, 100).Write(std::vector<float>(200).data(), 100); }
    EXPECT_TRUE(Names().empty());
}

// A stream of unknown length (0) is checked as it is written, not refused before.
TEST_F(Folder, TheSinkWritesAStreamOfUnknownLength) {
    std::vector<float> written(2 * 300, 0.25f);
    {
        AudioSink sink(Path("out.wav"), 48000, 2, 0);
        sink.Write(written.data(), 300);
        sink.Finish();
        sink.File().Commit();
    }
    std::unique_ptr<AudioSource> back = OpenAudioFile(Path("out.wav"));
    EXPECT_EQ(back->Frames(), 300u);
    EXPECT_EQ(ReadAll(*back), written);
}

// A write the file refuses names the file's own error, not what mmio did after it: a handle
// without write access, and a full disk (Linux's /dev/full, which Wine reaches through Z:).
TEST_F(Folder, AFailedWriteNamesTheSystemsCause) {
    WriteBytes("read-only.wav", {0});
    struct Case {
        std::wstring name;
        DWORD access;
        DWORD error;
    };
    const Case cases[] = {
        {(folder_ / "read-only.wav").wstring(), GENERIC_READ, ERROR_ACCESS_DENIED},
        {L"Z:\\dev\\full", GENERIC_WRITE, ERROR_DISK_FULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        HANDLE file = CreateFileW(c.name.c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        HMMIO mmio = OpenMmio(file, MMIO_WRITE);
        ASSERT_NE(mmio, nullptr);
        char bytes[16] = {};
        EXPECT_EQ(Mmio().write(mmio, bytes, sizeof(bytes)), -1);
        EXPECT_EQ(MmioFailureText(mmio), Win32ErrorText(c.error));
        Mmio().close(mmio, 0);
        CloseHandle(file);
    }
    // The system has words for a full disk, by either of its codes.
    for (DWORD full : {DWORD(ERROR_DISK_FULL), DWORD(ERROR_HANDLE_DISK_FULL)})
        EXPECT_NE(Win32ErrorText(full), "error " + std::to_string(full));
}

TEST_F(Folder, APendingFileReplacesTheTargetOnlyWhenCommitted) {
    WriteBytes("out.txt", {'o', 'l', 'd'});
    {
        PendingFile file(Path("out.txt"));
        file.Write("new", 3);
        EXPECT_EQ(ReadText("out.txt"), "old");
        EXPECT_EQ(Names().size(), 2u);  // the temporary file beside it
    }
    EXPECT_EQ(ReadText("out.txt"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
    for (const char* name : {"out.txt", "fresh.txt"}) {
        PendingFile file(Path(name));
        file.Write("new", 3);
        file.Commit();
        EXPECT_EQ(ReadText(name), "new");
    }
    EXPECT_EQ(Names().size(), 2u);
    EXPECT_EQ(ErrorOf([&] { PendingFile file(Path("no folder\\out.txt")); }).find("cannot write"), 0u);
}

// The longest names leave no room for the temporary's suffix: its name is cut to fit.
TEST_F(Folder, ANameUpToTheLimitFindsRoomForItsTemporary) {
    for (size_t length : {240, 241, 250, 255}) {
        SCOPED_TRACE(length);
        std::string name = std::string(length - 4, 'n') + ".bin";
        PendingFile file(Path(name.c_str()));
        file.Write("new", 3);
        file.Commit();
        EXPECT_EQ(ReadText(name.c_str()), "new");
        EXPECT_EQ(Names(), std::vector<std::string>{name});
        fs::remove(folder_ / name);
    }
}

// A run killed between keeping its file and moving it leaves its temporary; the next run on that
// output removes it once its process is gone, and leaves a live run's and any other file alone.
TEST_F(Folder, ADeadRunsTemporaryIsRemovedALiveOnesKept) {
    std::string live = "out.txt." + std::to_string(GetCurrentProcessId()) + "-7.partial";
    for (const std::string& name : {std::string("out.txt.999999996-0.partial"), live,
                                    std::string("out.txt.mine.partial"), std::string("other.txt.999999996-0.partial")})
        WriteBytes(name.c_str(), {'x'});
    {
        PendingFile file(Path("out.txt"));
        file.Write("new", 3);
        file.Commit();
    }
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"other.txt.999999996-0.partial", "out.txt", live, "out.txt.mine.partial"}));
}

// The commit's table, through the pending files as the host commits them. A target refused when
// it is opened leaves no temporary; one made bad once the outputs are written fails the commit,
// which then puts none of them in place.
class OutputCommit : public Folder, public testing::WithParamInterface<CommitRefusal> {
protected:
    std::vector<std::string> SortedNames() const {
        std::vector<std::string> names = Names();
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_P(OutputCommit, ARefusedTargetLeavesEveryOutputAsItWas) {
    const CommitRefusal& c = GetParam();
    const fs::path target = folder_ / c.target;
    const std::string cause = "cannot write " + PathText(Utf8(target)) + ": " + c.Cause();
    if (!c.whileWritten) {
        MakeBadTarget(c.bad, target);
        std::vector<std::string> names = SortedNames();
        EXPECT_EQ(ErrorOf([&] { PendingFile file(Utf8(target)); }), cause);
        EXPECT_EQ(SortedNames(), names);
    } else {
        for (const char* name : {"out.wav", c.target, "picture.png"}) WriteBytes(name, {'o', 'l', 'd'});
        {
            AudioSink audio(Path("out.wav"), 48000, 2, 100);
            audio.Write(std::vector<float>(200, 0.5f).data(), 100);
            PendingFile records(Utf8(target));
            records.Write("new", 3);
            PendingFile picture(Path("picture.png"));
            picture.Write("new", 3);
            audio.Finish();
            MakeBadTarget(c.bad, target);
            EXPECT_EQ(ErrorOf([&] { CommitTogether({&audio.File(), &records, &picture}); }), cause);
        }
        for (const char* name : {"out.wav", "picture.png"}) EXPECT_EQ(ReadText(name), "old") << name;
        std::vector<std::string> left{"out.wav", c.target, "picture.png"};
        std::sort(left.begin(), left.end());
        EXPECT_EQ(SortedNames(), left);
    }
    ExpectAsMade(c.bad, target);
    std::error_code none;  // a read-only target is made writable again, so that the folder can be removed
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, none);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputCommit, testing::ValuesIn(CommitRefusals()),
                         [](const testing::TestParamInfo<CommitRefusal>& info) { return info.param.name; });

// Names of one file, under any spelling the platform takes: case, the other slash, dots.
TEST_F(Folder, TwoNamesOfOneFileAreSeenAsOne) {
    WriteBytes("in.wav", {1});
    std::string spelled = Utf8(folder_) + "\\.\\IN.WAV";
    EXPECT_NE(
        ErrorOf([&] { CheckDistinctFiles(Path("in.wav"), {spelled}); }).find("the output would overwrite the input"),
        std::string::npos);
    EXPECT_NE(ErrorOf([&] {
                  CheckDistinctFiles("", {Path("new.wav"), Utf8(folder_) + "/sub/../NEW.wav"});
              }).find("one output would overwrite the other"),
              std::string::npos);
    EXPECT_EQ(ErrorOf([&] { CheckDistinctFiles(Path("in.wav"), {Path("out.wav"), Path("records.bin")}); }), "no error");
}

// A Windows name is shown as typed: its backslashes stay single; what a console would act on is
// still escaped.
TEST(PathText, AWindowsNameIsShownAsTyped) {
    EXPECT_EQ(PathText("Z:\\tmp\\x.wav"), "Z:\\tmp\\x.wav");
    EXPECT_EQ(PathText("C:\\m\xc3\xbasica\\a\x1b[2J.wav"), "C:\\m\xc3\xbasica\\a\\x1B[2J.wav");
    EXPECT_EQ(CannotRead("Z:\\in.wav", "why").what(), std::string("cannot read Z:\\in.wav: why"));
}

// An argument that is not text: the host refuses it with one line and runs nothing.
TEST_F(Folder, AnArgumentWithAnUnpairedSurrogateIsRefusedWithOneLine) {
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    auto printed = [&](const char* name) {
        return CreateFileW((folder_ / name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0,
                           nullptr);
    };
    HANDLE out = printed("out.txt");
    HANDLE err = printed("err.txt");
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    ASSERT_NE(err, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring line = L"apo-host.exe --output \"" + (folder_ / "a").wstring() + L"\xD800.wav\"";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(
        CreateProcessW(APO_HOST_EXE, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(out);
    CloseHandle(err);
    ToolRun run{int(status), ReadText("out.txt"), ReadText("err.txt")};
    ExpectOneLineFailure(run, kExitFailure, "apo-host: ", "argument 2 is not text");
    EXPECT_EQ(run.err, "apo-host: argument 2 is not text: it holds an unpaired UTF-16 surrogate\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"err.txt", "out.txt"}));
}

// Off a console no cursor moves and nothing past ASCII is written: each frame as plain lines.
TEST_F(Folder, OffAConsoleTheFrameIsPlainLines) {
    std::FILE* out = _wfopen((folder_ / "frame.txt").c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    {
        TerminalFrame frame(out);
        frame.Draw(
            [](TerminalSize size) {
                return std::vector<std::string>{"135 │█▄▁", std::to_string(size.columns)};
            },
            "s");
        frame.Draw([](TerminalSize) { return std::vector<std::string>{"135 │█▄▁", "80"}; }, "s");  // unchanged
        frame.Draw([](TerminalSize) { return std::vector<std::string>{"    └──"}; }, "s");
    }
    std::fclose(out);
    EXPECT_EQ(ReadText("frame.txt"), "135 |#:.\r\n80\r\n    +--\r\n");
}

}  // namespace
