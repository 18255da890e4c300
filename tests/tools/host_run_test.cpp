// apo-host and spectrum-view as a user runs them, with the module, the reference engine and the
// platform layer built beside them.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include <signal.h>
#include <unistd.h>

#include "tests/tools/tool_run.h"

namespace {

const std::string kEndpoint = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";

class HostRun : public testing::Test {
protected:
    // apo-host with its store published into the test's own folder.
    ToolRun Host(std::vector<std::string> args) {
        args.insert(args.begin(), {APO_HOST, "--store-folder", stores_.path()});
        return RunTool(args);
    }
    ToolRun View(const std::string& endpoint) {
        return RunTool({SPECTRUM_VIEW, "--once", "--store-folder", stores_.path(), endpoint});
    }

    TempFolder out_;
    TempFolder stores_;
};

std::vector<std::string> RecordLines(const std::string& path) { return Lines(ReadFile(path)); }

bool AllZero(const std::string& line) { return line.find_first_not_of("0 ") == std::string::npos; }

void WriteFloatWav(const std::string& path, int rate, int channels, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(sf_writef_float(file, samples.data(), sf_count_t(samples.size() / channels)),
              sf_count_t(samples.size() / channels));
    sf_close(file);
}

std::vector<float> ReadFloats(const std::string& path, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    std::vector<float> samples(size_t(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

TEST_F(HostRun, TheSameInputGivesTheSameRecords) {
    ToolRun first = Host({"--seconds", "1", "--records", out_ / "a.bin"});
    ToolRun second = Host({"--seconds", "1", "--records", out_ / "b.bin"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    std::string a = ReadFile(out_ / "a.bin");
    EXPECT_EQ(a.size(), 6u * 472u);
    EXPECT_EQ(a, ReadFile(out_ / "b.bin"));
}

// With buffers that divide the 200 ms period the passes fall on the same audio frames, so the
// records do not depend on the buffer size; otherwise each period restarts after a buffer.
TEST_F(HostRun, PassesFollowAudioTime) {
    struct Case {
        const char* rate;
        const char* buffer;
        size_t spectra;
    };
    const Case cases[] = {{"48000", "480", 5}, {"48000", "960", 5}, {"48000", "320", 5},
                          {"48000", "1000", 4}, {"8000", "3000", 3}};
    std::vector<std::string> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " Hz, buffers of " + c.buffer);
        std::string text = out_ / (std::string(c.rate) + "-" + c.buffer + ".txt");
        ToolRun run = Host({"--seconds", "1", "--rate", c.rate, "--buffer", c.buffer, "--records-text", text});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> lines = RecordLines(text);
        ASSERT_EQ(lines.size(), c.spectra + 1);
        for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_FALSE(AllZero(lines[i])) << "record " << i;
        EXPECT_TRUE(AllZero(lines.back()));
        EXPECT_EQ(Lines(run.out).size(), 10u) << run.out;
        EXPECT_NE(run.out.find("records     " + std::to_string(c.spectra + 1) + " published (" +
                               std::to_string(c.spectra) + " spectra, then the zero record)"),
                  std::string::npos)
            << run.out;
        if (std::strcmp(c.rate, "48000") == 0 && c.spectra == 5) {
            if (reference.empty()) reference = lines;
            EXPECT_EQ(lines, reference);
        }
    }
}

TEST_F(HostRun, OutputIsBitTransparentThroughTheReferenceEngine) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    std::vector<float> samples(3 * 22050);
    for (float& s : samples) s = sample(random);
    samples[0] = 1e-42f;  // a denormal
    samples[1] = -0.0f;
    WriteFloatWav(out_ / "in.wav", 44100, 3, samples);

    ToolRun run = Host({out_ / "in.wav", "--buffer", "333", "--output", out_ / "out.wav"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("asked       44100 Hz, 3 ch, 32-bit float"), std::string::npos) << run.out;
    SF_INFO info;
    std::vector<float> processed = ReadFloats(out_ / "out.wav", info);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 3);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(processed.size(), samples.size());
    EXPECT_EQ(std::memcmp(processed.data(), samples.data(), samples.size() * sizeof(float)), 0);
}

TEST_F(HostRun, IntegerFilesAreOfferedInTheirOwnFormatAndConvertedToTheSuggestion) {
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((out_ / "pcm.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<short> samples(22050, 0);
    samples[100] = 16384;
    sf_writef_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);

    ToolRun run = Host({out_ / "pcm.wav", "--output", out_ / "out.wav"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("asked       22050 Hz, 1 ch, 16-bit PCM"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("agreed      input 22050 Hz, 1 ch, 32-bit float (S_FALSE: suggested)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("peak        -6.02 dBFS (0.500000)"), std::string::npos) << run.out;
    std::vector<float> processed = ReadFloats(out_ / "out.wav", info);
    ASSERT_EQ(processed.size(), samples.size());
    EXPECT_EQ(processed[100], 0.5f);
}

TEST_F(HostRun, BadInputFailsWithOneLineAndLeavesNothingBehind) {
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
    const Case cases[] = {
        {{out_ / "garbage.wav"}, "cannot read " + out_ / "garbage.wav" + ": Format not recognised"},
        {{out_ / "empty.wav"}, "the file is empty"},
        {{out_ / "silent.wav"}, "it holds no audio frames"},
        {{out_ / "missing.wav"}, "no such file"},
        {{"--seconds", "1", "--module", out_ / "NOPE.DLL"}, "module " + out_ / "NOPE.DLL" + " does not exist"},
        {{"--seconds", "1", "--module", NO_CLASS_MODULE}, "does not serve the effect class"},
        {{"--seconds", "1", "--module", out_ / "garbage.wav"}, "cannot load module"},
        {{"--seconds", "1", "--rate", "5"}, "the host does not resample"},
        {{"--seconds", "1", "--rate", "400000"}, "the host does not resample"},
        {{"--seconds", "0.1", "--channels", "5000"}, "the host does not resample", false},
        {{"--seconds", "1", "--picture", out_ / "nowhere/p.png"}, "cannot write " + out_ / "nowhere/p.png"},
        {{"--seconds", "1", "--output", out_ / "results/o.unknown"}, "no format for the extension"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        for (const auto& [option, path] : results)
            if (std::find(c.args.begin(), c.args.end(), option) == c.args.end() && (c.audioOutput || option != "--output"))
                args.insert(args.end(), {option, path});
        ToolRun run = Host(args);
        SCOPED_TRACE(c.cause);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("apo-host: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
        EXPECT_TRUE(std::filesystem::is_empty(out_ / "results"));
    }
}

TEST_F(HostRun, AnInterruptedRunStopsCleanlyAndLeavesNoOutput) {
    StartedTool host({APO_HOST, "--store-folder", stores_.path(), "--pace", "realtime", "--seconds", "30", "--output",
                      out_ / "o.wav", "--records", out_ / "r.bin", "--picture", out_ / "p.png"});
    // The store is published before the stream starts; then the host is well inside its run.
    std::string store = stores_ / "{0.0.1.00000000}.{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}.store";
    for (int i = 0; i < 5000 && !std::filesystem::exists(store); ++i) usleep(1000);
    usleep(50000);
    kill(host.pid(), SIGTERM);
    ToolRun run = host.Finish();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "apo-host: interrupted\n");
    EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
}

TEST_F(HostRun, ThePictureIsAPngOfTheRecords) {
    ToolRun run = Host({"--seconds", "2", "--picture", out_ / "p.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string png = ReadFile(out_ / "p.png");
    int width = 0, height = 0, channels = 0;
    auto* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), int(png.size()), &width,
                                         &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    // Ten spectra of 16 pixels, margins of 8; 74 and 34 rows of 3 pixels, the gap, the axis and its labels.
    EXPECT_EQ(width, 10 * 16 + 2 * 8);
    EXPECT_EQ(height, 8 + 74 * 3 + 6 + 34 * 3 + 2 + 4 + 3 + 10 + 8);
    EXPECT_EQ(channels, 3);
    // The first spectrum's lowest bin lights up its column; the top band of it stays dark.
    const stbi_uc* lowBin = pixels + 3 * ((8 + 74 * 3 + 6 + 33 * 3 + 1) * width + 8);
    const stbi_uc* topBand = pixels + 3 * ((8 + 1) * width + 8);
    EXPECT_GT(lowBin[0] + lowBin[1] + lowBin[2], 200);
    EXPECT_EQ(topBand[0] + topBand[1] + topBand[2], 0);
    stbi_image_free(pixels);
}

TEST_F(HostRun, SpectrumViewReadsWhatTheHostPublishedFromAnotherProcess) {
    ToolRun before = View(kEndpoint);
    EXPECT_EQ(before.exitCode, 0) << before.err;
    EXPECT_EQ(before.out, "none\n");

    ASSERT_EQ(Host({"--seconds", "1", "--records-text", out_ / "r.txt"}).exitCode, 0);
    ToolRun after = View("6b2f1e2a-0c5d-4e8b-9a41-3f7d2c9e5b10");  // the same GUID, typed another way
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.out, "zero " + RecordLines(out_ / "r.txt").back() + "\n");

    ToolRun other = View("{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(other.out, "none\n");
    ToolRun bad = View("not-a-guid");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("not an endpoint GUID"), std::string::npos);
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

}  // namespace
