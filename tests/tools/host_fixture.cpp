/*
 * Runs apo-host and the spectrum viewer against one store folder per test, so both see the same
 * stores, and moves interleaved float samples to and from sound files through libsndfile.
 */
#include "tests/tools/host_fixture.h"

std::vector<std::string> HostRun::HostArgs(std::vector<std::string> args) const {
    args.insert(args.begin(), {APO_HOST, "--store-folder", stores_.path()});
    return args;
}

ToolRun HostRun::Host(std::vector<std::string> args) { return RunTool(HostArgs(std::move(args))); }

ToolRun HostRun::View(const std::string& endpoint) {
    return RunTool({SPECTRUM_VIEW, "--once", "--store-folder", stores_.path(), endpoint});
}

void WriteFloatWav(const std::string& path, int rate, int channels, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion leaves only this function; the calling test goes on.
    ASSERT_NE(file, nullptr);
    // libsndfile counts frames here: 20000 stereo samples are 10000 frames.
    ASSERT_EQ(sf_writef_float(file, samples.data(), sf_count_t(samples.size() / channels)),
              sf_count_t(samples.size() / channels));
    sf_close(file);
}

std::vector<float> ReadFloats(const std::string& path, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // An unreadable file gives no samples, so callers check the size.
    if (!file) return {};
    std::vector<float> samples(size_t(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}
