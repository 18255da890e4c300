// apo-host and spectrum-view as a user runs them, with the module, the reference engine and the
// platform layer built beside them.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include <signal.h>
#include <unistd.h>

#include "tests/tools/host_fixture.h"
#include "tests/tools/png_pixels.h"
#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"

namespace {

// Both parts of the tests use this one spelling: View is asked for it, and the store's file name
// is built from it. The braces and capitals matter for the file name, which is compared exactly.
const std::string kEndpoint = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";

std::vector<std::string> RecordLines(const std::string& path) { return Lines(ReadFile(path)); }

// An empty line counts as zero too, because there is no character in it to find.
bool AllZero(const std::string& line) { return line.find_first_not_of("0 ") == std::string::npos; }

// Must stay below kEndpoint: strings at namespace scope in one source file are constructed in the
// order they are written, so an earlier line would join on a string that does not exist yet.
const std::string kStoreFile = "{0.0.1.00000000}." + kEndpoint + ".store";

// The store is published before the stream starts; a moment later the host is well inside its run.
void WaitUntilInsideTheRun(const std::string& stores) {
    // Polls once a millisecond, for about five seconds at least. Running out of tries is no
    // failure here; the caller's own checks then decide. A store left by an earlier run ends the
    // wait at once, so a test that runs the host twice has to remove it in between.
    for (int i = 0; i < 5000 && !std::filesystem::exists(stores + "/" + kStoreFile); ++i) usleep(1000);
    usleep(50000);
}

TEST_F(HostRun, TheSameInputGivesTheSameRecords) {
    ToolRun first = Host({"--seconds", "1", "--records", out_ / "a.bin"});
    ToolRun second = Host({"--seconds", "1", "--records", out_ / "b.bin"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    std::string a = ReadFile(out_ / "a.bin");
    // One second holds five periods of 200 ms, so there are five spectra and the closing zero
    // record: six records of 472 bytes, 2832 in all.
    EXPECT_EQ(a.size(), 6u * 472u);
    EXPECT_EQ(a, ReadFile(out_ / "b.bin"));
}

// With buffers that divide the 200 ms period the passes fall on the same audio frames, so the
// records do not depend on the buffer size; otherwise each period restarts after a buffer.
TEST_F(HostRun, PassesFollowAudioTime) {
    struct Case {
        const char* rate;
        const char* buffer;
        // Counts the spectra alone; the file has one record more, the zero record at its end.
        size_t spectra;
        const char* unanalysed;  // after the last pass
    };
    // At 48000 Hz a period is 9600 frames, which is 20, 10 or 30 whole buffers in the first three
    // cases. Buffers of 1000 reach it only at 10000 frames, so four passes end at 40000 and leave
    // 8000 frames, 0.167 s. At 8000 Hz a period is 1600 frames: the passes fall at 3000, 6000 and
    // 8000, the last buffer being 2000 frames long, and nothing is left over.
    const Case cases[] = {{"48000", "480", 5, ""},
                          {"48000", "960", 5, ""},
                          {"48000", "320", 5, ""},
                          {"48000", "1000", 4, "the last 0.167 s, after the last analysis period, is in no spectrum"},
                          {"8000", "3000", 3, ""}};
    std::vector<std::string> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " Hz, buffers of " + c.buffer);
        std::string text = out_ / (std::string(c.rate) + "-" + c.buffer + ".txt");
        ToolRun run = Host({"--seconds", "1", "--rate", c.rate, "--buffer", c.buffer, "--records-text", text});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> lines = RecordLines(text);
        ASSERT_EQ(lines.size(), c.spectra + 1);
        // Everything but the last line must be a real spectrum. The count asserted above
        // guarantees at least one line, so back() is valid.
        for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_FALSE(AllZero(lines[i])) << "record " << i;
        EXPECT_TRUE(AllZero(lines.back()));
        const std::string unanalysed = c.unanalysed;
        // A note about unanalysed audio adds one line to the host's output, which makes 13 instead
        // of 12. SummaryEntry gives the note back joined to the records entry by a space.
        EXPECT_EQ(Lines(run.out).size(), unanalysed.empty() ? 12u : 13u) << run.out;
        EXPECT_EQ(SummaryEntry(run.out, "records"), std::to_string(c.spectra + 1) + " published (" +
                                                        std::to_string(c.spectra) + " spectra, then the zero record)" +
                                                        (unanalysed.empty() ? "" : " " + unanalysed))
            << run.out;
        // Only the runs at 48000 Hz with five spectra are comparable. The first of them becomes
        // the reference and is trivially equal to itself; the later ones must match it line for
        // line.
        if (std::strcmp(c.rate, "48000") == 0 && c.spectra == 5) {
            if (reference.empty()) reference = lines;
            EXPECT_EQ(lines, reference);
        }
    }
}

TEST_F(HostRun, OutputIsBitTransparentThroughTheReferenceEngine) {
    // The seed is fixed, so a failure can be repeated. The range goes beyond full scale so that
    // clipping to ±1 anywhere on the way would change samples.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    std::vector<float> samples(3 * 22050);
    for (float& s : samples) s = sample(random);
    // Flushing denormals to zero would lose this value, and arithmetic on the next one could lose
    // its sign, so the two show whether samples are really passed through untouched.
    samples[0] = 1e-42f;  // a denormal
    samples[1] = -0.0f;
    WriteFloatWav(out_ / "in.wav", 44100, 3, samples);

    // There are 22050 frames, which buffers of 333 do not divide: 66 full buffers carry 21978
    // frames and the last one only 72. The run therefore covers a short final buffer as well.
    ToolRun run = Host({out_ / "in.wav", "--buffer", "333", "--output", out_ / "out.wav"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("asked       44100 Hz, 3 ch, 32-bit float"), std::string::npos) << run.out;
    SF_INFO info;
    std::vector<float> processed = ReadFloats(out_ / "out.wav", info);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 3);
    EXPECT_EQ(info.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);  // three channels: the extensible format
    // Has to stop the test on a mismatch, since the comparison below reads as many bytes from both
    // vectors.
    ASSERT_EQ(processed.size(), samples.size());
    // Compares bytes, not values: as floats, -0.0 and 0.0 are equal, and a lost sign would go
    // unnoticed.
    EXPECT_EQ(std::memcmp(processed.data(), samples.data(), samples.size() * sizeof(float)), 0);
}

// A float WAV's format chunk is whole, with the size of its extension, as the Windows build writes
// it: plain IEEE float (cbSize 0) for one or two channels, the extensible format for more; a fact
// chunk holds the length in frames.
TEST_F(HostRun, AFloatWavHasACompleteFormatChunkAndAFactChunk) {
    // Reads a little-endian header field into a zeroed 32-bit value, so a two-byte field leaves
    // the upper half zero on a little-endian machine. The size may be at most 4, and the field
    // must lie inside the string, as nothing here checks it.
    auto field = [](const std::string& bytes, size_t at, size_t size) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, size);
        return value;
    };
    struct Case {
        const char* channels;
        uint32_t formatBytes;
        uint32_t tag;
        uint32_t extensionBytes;  // cbSize
    };
    // The format chunk is 16 basic bytes and the two of cbSize, 18 together; the extensible form
    // adds 22 more, which gives 40 and is the value its cbSize must hold.
    const Case cases[] = {{"1", 18, 3, 0}, {"2", 18, 3, 0}, {"3", 40, 0xFFFE, 22}, {"8", 40, 0xFFFE, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channels) + " channels");
        ToolRun run = Host({"--seconds", "0.25", "--channels", c.channels, "--output", out_ / "o.wav"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string bytes = ReadFile(out_ / "o.wav");
        const uint32_t channels = uint32_t(std::stoul(c.channels));
        // The longest header ends at byte 80: 20 bytes before the body of the format chunk, 40 in
        // it, 12 of fact chunk and 8 of data chunk header. Past this check every header field read
        // below is inside the file.
        ASSERT_GT(bytes.size(), 80u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size leaves out the eight bytes of its own tag and size field.
        EXPECT_EQ(field(bytes, 4, 4), bytes.size() - 8);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(field(bytes, 16, 4), c.formatBytes);
        EXPECT_EQ(field(bytes, 20, 2), c.tag);
        EXPECT_EQ(field(bytes, 22, 2), channels);
        EXPECT_EQ(field(bytes, 24, 4), 48000u);
        // Bytes per second, then bytes per frame: with two channels of four-byte samples 384000
        // and 8.
        EXPECT_EQ(field(bytes, 28, 4), 48000u * 4 * channels);
        EXPECT_EQ(field(bytes, 32, 2), 4 * channels);
        EXPECT_EQ(field(bytes, 34, 2), 32u);
        EXPECT_EQ(field(bytes, 36, 2), c.extensionBytes);
        if (c.extensionBytes) {
            EXPECT_EQ(field(bytes, 38, 2), 32u);  // valid bits
            EXPECT_EQ(field(bytes, 44, 4), 3u);   // the subformat: IEEE float
            // The length is passed explicitly because the bytes contain zeros; without it the
            // string would end at the first one and be empty.
            EXPECT_EQ(bytes.substr(48, 12), std::string("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12));
        }
        // The format chunk's body starts at byte 20, after the 12-byte RIFF header and its own
        // 8-byte chunk header, so the fact chunk follows at 38 or at 60.
        const size_t fact = 20 + c.formatBytes;
        EXPECT_EQ(bytes.substr(fact, 4), "fact");
        EXPECT_EQ(field(bytes, fact + 4, 4), 4u);
        // A quarter of a second at 48000 Hz is 12000 frames. The fact chunk counts frames, so the
        // number is the same for one channel and for eight, while the data size below grows with
        // the channels.
        EXPECT_EQ(field(bytes, fact + 8, 4), 12000u);
        EXPECT_EQ(bytes.substr(fact + 12, 4), "data");
        EXPECT_EQ(field(bytes, fact + 16, 4), 12000u * 4 * channels);
        // Nothing may follow the samples: the file ends exactly where the data chunk does.
        EXPECT_EQ(bytes.size(), fact + 20 + 12000u * 4 * channels);
        SF_INFO info;
        EXPECT_EQ(ReadFloats(out_ / "o.wav", info).size(), 12000u * channels);
        EXPECT_EQ(info.format, (channels <= 2 ? SF_FORMAT_WAV : SF_FORMAT_WAVEX) | SF_FORMAT_FLOAT);
    }
}

TEST_F(HostRun, IntegerFilesAreOfferedInTheirOwnFormatAndConvertedToTheSuggestion) {
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((out_ / "pcm.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<short> samples(22050, 0);
    // A single sample at half scale: 16384 / 32768 = 0.5, which is 20·log10(0.5) = -6.02 dB. Both
    // the peak in the summary and the sample in the output are checked against it, and 0.5 is
    // exact in a float.
    samples[100] = 16384;
    sf_writef_short(file, samples.data(), sf_count_t(samples.size()));
    // Closing the file completes it on disk; the host must not be started before that.
    sf_close(file);

    ToolRun run = Host({out_ / "pcm.wav", "--output", out_ / "out.wav"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("asked       22050 Hz, 1 ch, 16-bit PCM"), std::string::npos) << run.out;
    // The effect answers the 16-bit offer with a float format on both sides, and the host takes it
    // up, keeping rate and channel count.
    EXPECT_EQ(SummaryEntry(run.out, "agreed"),
              "input 22050 Hz, 1 ch, 32-bit float (suggested by the effect) output 22050 Hz, 1 ch, 32-bit float "
              "(suggested by the effect)");
    EXPECT_NE(run.out.find("peak        -6.02 dBFS (0.500000)"), std::string::npos) << run.out;
    std::vector<float> processed = ReadFloats(out_ / "out.wav", info);
    ASSERT_EQ(processed.size(), samples.size());
    EXPECT_EQ(processed[100], 0.5f);
}

TEST_F(HostRun, BadInputFailsWithOneLineAndLeavesNothingBehind) {
    // Each temporary stream closes at the end of its statement, so the files are complete before a
    // host reads them. The second one is created with no bytes at all, while silent.wav has a
    // proper header and zero frames: two different causes to report.
    std::ofstream(out_ / "garbage.wav") << "not a sound file at all";
    std::ofstream(out_ / "empty.wav");
    WriteFloatWav(out_ / "silent.wav", 48000, 2, {});
    std::filesystem::create_directory(out_ / "results");
    // Every output asked for, in a folder that must stay empty; a case may name one output itself.
    const std::vector<std::pair<std::string, std::string>> results = {{"--output", out_ / "results/o.wav"},
                                                                      {"--records", out_ / "results/r.bin"},
                                                                      {"--records-text", out_ / "results/r.txt"},
                                                                      {"--picture", out_ / "results/p.png"}};
    struct Case {
        std::vector<std::string> args;
        std::string cause;
        bool audioOutput = true;  // libsndfile writes at most 1024 channels
    };
    // In the texts the slash binds tighter than the plus, so each path is joined first and then
    // set into the message. The buffer limit is met from just above: 2 channels of 8388609 frames
    // are 16777218 samples, two over. With 16383 channels of 16777216 frames the product no longer
    // fits 32 bits and must still be refused.
    const Case cases[] = {
        {{out_ / "garbage.wav"}, "cannot read " + out_ / "garbage.wav" + ": Format not recognised"},
        {{out_ / "empty.wav"}, "the file is empty"},
        {{out_ / "silent.wav"}, "it holds no audio frames"},
        {{out_ / "missing.wav"}, "no such file"},
        {{"--seconds", "1", "--module", out_ / "NOPE.DLL"}, "module " + out_ / "NOPE.DLL" + " does not exist"},
        {{"--seconds", "1", "--module", ""}, "apo-host: --module is empty\n"},
        {{"--seconds", "1", "--module", out_.path().string()}, out_.path().string() + " is a folder, not a module\n"},
        {{"--seconds", "1", "--module", NO_CLASS_MODULE}, "does not serve the effect class"},
        {{"--seconds", "1", "--module", out_ / "garbage.wav"}, "cannot load module"},
        {{"--seconds", "1", "--rate", "5"}, "the host does not resample"},
        {{"--seconds", "1", "--rate", "400000"}, "the host does not resample"},
        {{"--seconds", "0.1", "--channels", "5000"}, "the host does not resample", false},
        {{"--seconds", "0.1", "--channels", "16383", "--buffer", "16777216"},
         "a buffer of 16777216 frames of 16383 channels is too large: --buffer times --channels (or the input's "
         "channels) is at most 16777216 samples",
         false},
        {{"--seconds", "0.1", "--channels", "2", "--buffer", "8388609"}, "is at most 16777216 samples", false},
        {{"--seconds", "1", "--picture", out_ / "nowhere/p.png"}, "cannot write " + out_ / "nowhere/p.png"},
        {{"--seconds", "1", "--output", out_ / "results/o.unknown"}, "no format for the extension"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Adds every output the case does not name itself, so that a failure found late, such as a
        // picture that cannot be written, is also seen to leave none of the others behind. Cases
        // with audioOutput false go without --output, or its channel limit could fail the run
        // before the cause under test.
        for (const auto& [option, path] : results)
            if (std::find(c.args.begin(), c.args.end(), option) == c.args.end() &&
                (c.audioOutput || option != "--output"))
                args.insert(args.end(), {option, path});
        ToolRun run = Host(args);
        SCOPED_TRACE(c.cause);
        ExpectOneLineFailure(run, kExitFailure, "apo-host: ", c.cause);
        // An empty folder rules out finished outputs and temporaries alike.
        EXPECT_TRUE(std::filesystem::is_empty(out_ / "results"));
    }
}

// An interrupt, or the terminal closed under the run (SIGHUP), stops it: the outputs stay as they
// were and the store ends on the zero record.
TEST_F(HostRun, AnInterruptedRunStopsCleanlyAndLeavesNoOutput) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // The first signal's run leaves its store behind. If it stayed, the wait would end before
        // the second host had started its stream, and the signal could arrive too early.
        std::filesystem::remove(stores_ / kStoreFile);
        std::ofstream(out_ / "o.wav") << "before";
        // Realtime pace with 30 seconds of audio keeps the host running long after the wait, so
        // the signal meets it in mid-run.
        StartedTool host(HostArgs({"--pace", "realtime", "--seconds", "30", "--output", out_ / "o.wav", "--records",
                                   out_ / "r.bin", "--picture", out_ / "p.png"}));
        WaitUntilInsideTheRun(stores_.path());
        kill(host.pid(), signal);
        ToolRun run = host.Finish();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "apo-host: interrupted\n");
        // Only the file that was there before may remain: no records, no picture and no temporary
        // of any output.
        EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"o.wav"}));
        EXPECT_EQ(ReadFile(out_ / "o.wav"), "before");
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with "zero ".
        EXPECT_EQ(View(kEndpoint).out.rfind("zero ", 0), 0u);
    }
}

// Under nohup a closed terminal leaves the run alone.
TEST_F(HostRun, UnderNohupAHangUpIsIgnored) {
    std::vector<std::string> args = HostArgs({"--pace", "realtime", "--seconds", "0.5", "--output", out_ / "o.wav"});
    // nohup sets SIGHUP to be ignored and then replaces itself with the host by exec. The ignored
    // state survives exec, so the host must not install a handler over it, and the pid signalled
    // below is the host's own.
    args.insert(args.begin(), "/usr/bin/nohup");
    StartedTool host(args);
    WaitUntilInsideTheRun(stores_.path());
    kill(host.pid(), SIGHUP);
    ToolRun run = host.Finish();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"o.wav"}));
}

// Past the file size limit the write fails and names the file: the run does not die with its
// temporaries behind.
TEST_F(HostRun, AFileOverTheSizeLimitIsAWriteError) {
    struct Case {
        const char* option;
        const char* name;
        rlim_t limit;
    };
    // Five seconds: 1.9 MB of audio, 26 records of 472 bytes.
    const Case cases[] = {{"--output", "o.wav", 64 * 1024}, {"--records", "r.bin", 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(out_ / c.name) << "before";
        // By default a write over the limit raises SIGXFSZ, which kills the process. Exit code 1
        // with the "File too large" text shows that the host got the error back from the write and
        // dealt with it.
        ToolRun run = StartedTool(HostArgs({"--seconds", "5", c.option, out_ / c.name}), c.limit).Finish();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "apo-host: cannot write " + out_ / c.name + ": File too large\n");
        EXPECT_EQ(out_.Entries(), (std::vector<std::string>{c.name}));
        EXPECT_EQ(ReadFile(out_ / c.name), "before");
        EXPECT_EQ(View(kEndpoint).out.rfind("zero ", 0), 0u);
        // The next case expects its own file to be the only entry in the folder.
        std::filesystem::remove(out_ / c.name);
    }
}

TEST_F(HostRun, ThePictureIsAPngOfTheRecords) {
    ToolRun run = Host({"--seconds", "2", "--picture", out_ / "p.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    PngPixels png = ReadPng(ReadFile(out_ / "p.png"));
    ASSERT_FALSE(png.pixels.empty());
    // Ten spectra widened to 96 pixels each; the picture is as wide as the plot and the key.
    const SpectrogramLayout layout = LayoutFor(10);
    EXPECT_EQ(layout.plotWidth, 10 * 96);
    EXPECT_EQ(png.width, layout.width);
    EXPECT_EQ(png.height, layout.height);
    // The first spectrum's lowest bin lights up its column; the top band of it stays dark.
    Rgb lowBin = png.At(layout.plotLeft, layout.binsTop + 33 * 3 + 1);
    Rgb topBand = png.At(layout.plotLeft, layout.bandsTop + 1);
    EXPECT_GT(lowBin.r + lowBin.g + lowBin.b, 200);
    // A dark cell is pure black, which differs from the picture's background of 24, 24, 24. Other
    // tests rely on that to tell the plot from its surroundings.
    EXPECT_EQ(topBand.r + topBand.g + topBand.b, 0);
}

// A clip shorter than one analysis period has no spectrum, and a file's last partial period is in
// none: the summary says so, and the picture's last note line.
TEST_F(HostRun, AudioThatNoSpectrumHoldsIsSaidInTheSummaryAndOnThePicture) {
    // 52800 frames are five periods of 9600 and a rest of 4800, which is 0.100 s at 48000 Hz.
    WriteFloatWav(out_ / "tail.wav", 48000, 1, std::vector<float>(52800, 0.25f));
    struct Case {
        std::vector<std::string> input;
        size_t spectra;
        std::string said;
    };
    const Case cases[] = {
        {{"--seconds", "0.15"}, 0, "no spectrum: 0.150 s of audio, less than one 0.2 s analysis period"},
        {{out_ / "tail.wav"}, 5, "the last 0.100 s, after the last analysis period, is in no spectrum"},
    };
    // Counts the pixels that differ from the background in the third note line, over the picture's
    // full width. The layout passed in must be the one for the picture's number of spectra, or the
    // wrong rows are read.
    auto inkOnTheLastNoteLine = [](const PngPixels& png, const SpectrogramLayout& layout) {
        int inked = 0;
        for (int y = layout.noteTop + 2 * kNoteLineHeight; y < layout.noteTop + 3 * kNoteLineHeight; ++y)
            for (int x = 0; x < png.width; ++x) inked += !Same(png.At(x, y), Rgb{24, 24, 24});
        return inked;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args = c.input;
        args.insert(args.end(), {"--picture", out_ / "p.png"});
        ToolRun run = Host(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(SummaryEntry(run.out, "records"), std::to_string(c.spectra + 1) + " published (" +
                                                        std::to_string(c.spectra) + " spectra, then the zero record) " +
                                                        c.said);
        // The threshold asks for as many pixels as a line of text has, not just a stray few.
        EXPECT_GT(inkOnTheLastNoteLine(ReadPng(ReadFile(out_ / "p.png")), LayoutFor(c.spectra)), 100);
    }
    // Audio that every spectrum covers leaves the line empty.
    ASSERT_EQ(Host({"--seconds", "1", "--picture", out_ / "p.png"}).exitCode, 0);
    // The counterpart to the cases above: it shows that the ink counted there comes from the note
    // and not from something drawn in every picture.
    EXPECT_EQ(inkOnTheLastNoteLine(ReadPng(ReadFile(out_ / "p.png")), LayoutFor(5)), 0);
}

TEST_F(HostRun, APictureNamedSvgIsAnSvgOfTheSameSize) {
    ToolRun run = Host({"--seconds", "2", "--picture", out_ / "p.svg"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string svg = ReadFile(out_ / "p.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    ASSERT_EQ(Host({"--seconds", "2", "--picture", out_ / "p.png"}).exitCode, 0);
    PngPixels png = ReadPng(ReadFile(out_ / "p.png"));
    // The SVG gives its size in points, with the same numbers the PNG has in pixels.
    std::string size = "width=\"" + std::to_string(png.width) + "pt\" height=\"" + std::to_string(png.height) + "pt\"";
    EXPECT_NE(svg.find(size), std::string::npos) << size;
    EXPECT_NE(run.out.find("p.svg"), std::string::npos) << run.out;
}

// A column per spectrum up to 960 of them; then neighbours merge, so a long run's picture stays
// narrow: 1000 spectra take 500 columns of one pixel.
TEST_F(HostRun, ALongRunsPictureStaysWithinItsBound) {
    // 200 seconds at 0.2 s each make 1000 spectra, just past the 960 that get a column of their
    // own, so they merge in pairs. The low rate and single channel keep the run short.
    ToolRun run = Host({"--seconds", "200", "--rate", "8000", "--channels", "1", "--picture", out_ / "p.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("records     1001 published (1000 spectra, then the zero record)"), std::string::npos)
        << run.out;
    PngPixels png = ReadPng(ReadFile(out_ / "p.png"));
    const SpectrogramLayout layout = LayoutFor(500);
    EXPECT_EQ(png.width, layout.width);
    const Rgb background{24, 24, 24};
    // Checks the plot's right edge in each of the 74 bands, which are three pixels high: column
    // 499 must be the last one drawn, and column 500 must already be background. Even a silent
    // cell passes the first check, being black.
    for (int band = 0; band < 74; ++band) {
        const int y = layout.bandsTop + 3 * band;
        EXPECT_FALSE(Same(png.At(layout.plotLeft + 499, y), background)) << band;
        EXPECT_TRUE(Same(png.At(layout.plotLeft + 500, y), background)) << band;
    }
}

TEST_F(HostRun, SpectrumViewReadsWhatTheHostPublishedFromAnotherProcess) {
    // With no store for the endpoint the viewer prints "none" and still succeeds; absence is not
    // an error.
    ToolRun before = View(kEndpoint);
    EXPECT_EQ(before.exitCode, 0) << before.err;
    EXPECT_EQ(before.out, "none\n");

    ASSERT_EQ(Host({"--seconds", "1", "--records-text", out_ / "r.txt"}).exitCode, 0);
    ToolRun after = View("6b2f1e2a-0c5d-4e8b-9a41-3f7d2c9e5b10");  // the same GUID, typed another way
    EXPECT_EQ(after.exitCode, 0) << after.err;
    // After the run the store still holds its last record, so the viewer must print the same text
    // as the final line of the host's own record file.
    EXPECT_EQ(after.out, "zero " + RecordLines(out_ / "r.txt").back() + "\n");

    ToolRun other = View("{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(other.out, "none\n");
    // Text that cannot be read as a GUID is a usage error with exit code 2, unlike a well-formed
    // GUID that has no store.
    ToolRun bad = View("not-a-guid");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err, "spectrum-view: not-a-guid is not an endpoint GUID\n");
}

// The platform takes UTF-16: a module path that is not UTF-8 is refused, not loaded by another name.
TEST_F(HostRun, AModulePathThatIsNotTextIsRefused) {
    // The byte 0xFF occurs in no UTF-8 text. The file itself is a copy of the built module, so its
    // name is the only thing wrong with it.
    std::string module = out_ / "\xFF.DLL";
    std::filesystem::copy_file(std::filesystem::path(APO_HOST).parent_path() / "VEDUDUZO.DLL", module);
    ToolRun run = Host({"--module", module, "--seconds", "0.1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "apo-host: cannot load module " + PathText(module) + ": its path is not UTF-8 text\n");
}

// Without its engine the effect only copies and never analyses: the host names the missing file
// instead of running to a result without spectra.
TEST_F(HostRun, AModuleWithoutItsEngineBesideItIsRefused) {
    std::string module = out_ / "VEDUDUZO.DLL";
    std::filesystem::copy_file(std::filesystem::path(APO_HOST).parent_path() / "VEDUDUZO.DLL", module);
    ToolRun run = Host({"--module", module, "--seconds", "0.5"});
    EXPECT_EQ(run.exitCode, 1);
    // The refusal comes before any of the summary is printed.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "apo-host: the engine module DIRIVAVE.DLL was not found beside the module " + PathText(module) +
                           " nor in the system folder\n");

    // Adding the engine and repeating the same command shows that the missing file was the only
    // reason for the refusal.
    std::filesystem::copy_file(std::filesystem::path(APO_HOST).parent_path() / "DIRIVAVE.DLL", out_ / "DIRIVAVE.DLL");
    ToolRun beside = Host({"--module", module, "--seconds", "0.5"});
    EXPECT_EQ(beside.exitCode, 0) << beside.err;
}

TEST(ToolHelp, EveryToolExplainsItsOptions) {
    ToolRun host = RunTool({APO_HOST, "--help"});
    EXPECT_EQ(host.exitCode, 0);
    for (const char* option : {"--module", "--endpoint", "--rate", "--channels", "--seconds", "--buffer", "--pace",
                               "--output", "--records", "--records-text", "--picture", "--store-folder"})
        EXPECT_NE(host.out.find(option), std::string::npos) << option;
    ToolRun view = RunTool({SPECTRUM_VIEW, "--help"});
    EXPECT_EQ(view.exitCode, 0);
    EXPECT_NE(view.out.find("ENDPOINT"), std::string::npos);
    EXPECT_NE(view.out.find("--once"), std::string::npos);
}

// NaN passes any range comparison; a sweep of NaN seconds would never end.
TEST(ToolOptions, EveryNumericOptionRefusesNanAndInfinity) {
    for (const char* option : {"--rate", "--channels", "--seconds", "--buffer"})
        for (const char* value : {"nan", "-nan", "inf", "-inf", "1e999"}) {
            // 1e999 is written like an ordinary number but overflows a double to infinity, so the
            // check has to look at the converted value and not just at the spelling.
            SCOPED_TRACE(std::string(option) + " " + value);
            ToolRun run = RunTool({APO_HOST, "--store-folder", "", option, value});
            EXPECT_NE(run.exitCode, 0);
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find(std::string(option) + ": " + value + " is not a number from"), std::string::npos)
                << run.err;
        }
}

}  // namespace
