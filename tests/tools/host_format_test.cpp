// The container the processed audio is written in, and file names as the tools print them.
#include <gtest/gtest.h>
#include <sndfile.h>

#include "tools/audio/sndfile_format.h"
#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"

namespace {

// Stereo float: 8 bytes a frame, and 64 KiB left under the 32-bit sizes for the header.
constexpr uint64_t kLongestWav = (0xFFFFFFFFull - 65536) / 8;

TEST(AudioFileFormat, AWavThatWouldOutgrowItsSizesIsRf64) {
    struct Case {
        const char* path;
        uint64_t frames;
        int format;
    };
    const Case cases[] = {
        {"o.wav", kLongestWav, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"o.wav", kLongestWav + 1, SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
        {"o.WAV", uint64_t(3000) * 192000, SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
        {"o.wav", 0, SF_FORMAT_RF64 | SF_FORMAT_FLOAT},  // a stream: the length is not known
        {"o.aiff", kLongestWav, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {"o.w64", uint64_t(1) << 40, SF_FORMAT_W64 | SF_FORMAT_FLOAT},
        {"o.flac", uint64_t(1) << 40, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioFileFormat(c.path, 48000, 2, c.frames), c.format) << c.path << ", " << c.frames << " frames";
}

TEST(AudioFileFormat, ContainersWithoutALargeVariantRefuseWhatTheyCannotHold) {
    for (const char* path : {"o.aiff", "o.au"})
        for (uint64_t frames : {kLongestWav + 1, uint64_t(0)}) {
            try {
                AudioFileFormat(path, 48000, 2, frames);
                ADD_FAILURE() << path << " took " << frames << " frames";
            } catch (const ToolError& error) {
                EXPECT_NE(std::string(error.what()).find("holds at most 4 GiB of audio"), std::string::npos)
                    << error.what();
            }
        }
}

TEST(PathText, EscapesWhatATerminalWouldActOn) {
    const std::pair<std::string, std::string> cases[] = {
        {"out/sweep.wav", "out/sweep.wav"},
        {"música/日本.wav", "música/日本.wav"},
        {"a\x1b[2Jb", "a\\x1B[2Jb"},
        {"tab\there\nline\x7f", "tab\\x09here\\x0Aline\\x7F"},
        {"c1\xc2\x9b"
         "31m",
         "c1\\xC2\\x9B31m"},  // U+009B, the one-byte CSI
        {"bare\x9b", "bare\\x9B"},
        {"cut\xe6\x97", "cut\\xE6\\x97"},
        // Well-formed in shape but not UTF-8: an overlong U+0000, a surrogate, past U+10FFFF.
        {"over\xe0\x80\x80long", "over\\xE0\\x80\\x80long"},
        {"half\xed\xa0\x80", "half\\xED\\xA0\\x80"},
        {"\xf4\x90\x80\x80past", "\\xF4\\x90\\x80\\x80past"},
        {"back\\slash", "back\\\\slash"},
        // Bidirectional formatting: the right-to-left override, an isolate, the marks; the
        // neighbours of the ranges stay.
        {"photo\xe2\x80\xaegpj.exe", "photo\\xE2\\x80\\xAEgpj.exe"},
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\xE2\\x81\\xA6x\\xE2\\x81\\xA9"},
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xD8\\x9C"},
        {"\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5"},
    };
    for (const auto& [path, printed] : cases) EXPECT_EQ(PathText(path), printed);
}

}  // namespace
