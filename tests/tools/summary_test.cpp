// The host's summary: every line fits 80 columns, however large its numbers and names, and what
// no spectrum holds is said.
#include <gtest/gtest.h>

#include "tests/tools/tool_run.h"
#include "tools/apo-host/summary.h"
#include "tools/apo-host/unanalysed_audio.h"

namespace {

// Counts the bytes that start a character: a UTF-8 continuation byte has the form 10xxxxxx and is
// skipped, so "é", two bytes, counts as one column. Wide characters count as one too, so the
// 80-column check holds only for text without them.
size_t Columns(const std::string& text) {
    size_t columns = 0;
    for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
    return columns;
}

// Ends the last line with a newline as well, so a search for a whole line can include its end
// wherever the line stands.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Three hours of 4096 channels at 384 kHz in real time, every record missed by the store folder.
HostReport LongRun() {
    HostReport report;
    report.input = "/home/someone/recordings/concert, second half (stereo mix).flac";
    report.asked = "384000 Hz, 4096 ch, 24-bit PCM in 4-byte containers";
    report.agreedInput = "384000 Hz, 4096 ch, 32-bit float (suggested by the effect)";
    report.agreedOutput = "384000 Hz, 4096 ch, 32-bit float (as offered)";
    report.rate = 384000;
    report.bufferFrames = 3840;
    report.pace = Pace::Realtime;
    // The 3ull makes the whole product 64-bit: 4147200000 is more than a 32-bit int holds, and
    // plain int factors would overflow.
    report.stats.frames = 3ull * 3600 * 384000;
    report.stats.buffers = report.stats.frames / 3840;
    report.stats.apoProcessSeconds = 12.3456789;
    report.stats.wallSeconds = 10800.1234;
    report.analysisCpuSeconds = 9.87654321;
    report.records = 54001;
    report.spectra = 54000;
    // 38400 frames at 384000 Hz are the 0.100 s that the records entry must report as being in no
    // spectrum.
    report.spectraEnd = report.stats.frames - 38400;
    report.zeroRecordLast = true;
    report.publishTrouble = {53999,
                             "cannot write the endpoint store in /run/user/1000/veduduzo-stores: No space left "
                             "on device"};
    report.written = {"out/concert.wav", "out/records.bin", "out/records.txt", "out/spectrum.png"};
    return report;
}

TEST(Summary, EveryLineOfALongRunFitsEightyColumnsAndSaysAllItDid) {
    const std::vector<std::string> lines = SummaryLines(LongRun());
    for (const std::string& line : lines) EXPECT_LE(Columns(line), 80u) << line;
    const std::string summary = Joined(lines);
    // This text is longer than 80 columns although each line fits, so the entry spans several
    // lines and is compared as one text with single spaces at the breaks.
    EXPECT_EQ(SummaryEntry(summary, "processed"),
              "4147200000 frames in 1080000 buffers of 3840 frames: 10800.000 s of audio, paced in real time");
    // 12.3457 s and 9.8765 s add up to 22.2222 s; over about 10800 s that is 0.206 % of one core,
    // and 10800 / 22.2222 gives 486x.
    EXPECT_EQ(SummaryEntry(summary, "processing"),
              "22.2222 s (APOProcess 12.3457 s, analysis thread 9.8765 s): 0.206 % of one core in real time, 486x "
              "faster");
    EXPECT_EQ(SummaryEntry(summary, "records"),
              "54001 published (54000 spectra, then the zero record) the last 0.100 s, after the last analysis "
              "period, is in no spectrum 53999 of them not published for other processes (cannot write the "
              "endpoint store in /run/user/1000/veduduzo-stores: No space left on device)");
    EXPECT_EQ(SummaryEntry(summary, "agreed"), "input " + LongRun().agreedInput + " output " + LongRun().agreedOutput);
    // Names are never broken: each on a line of its own, a name longer than the line's room too.
    EXPECT_EQ(lines[0], "input       " + LongRun().input);
    // Both names would fit on one line (12 + 15 + 1 + 15 = 43 columns), so the break comes from
    // the rule of one name per line, not from lack of room.
    EXPECT_NE(summary.find("written     out/concert.wav\n            out/records.bin\n"), std::string::npos) << summary;
    HostReport named = LongRun();
    // 111 characters after a 12-column label go well past 80, and the space before "x.wav" offers
    // a tempting place to break; the line must still come out whole.
    named.input = "/tmp/" + std::string(100, 'n') + " x.wav";
    EXPECT_EQ(SummaryLines(named)[0], "input       " + named.input);
}

TEST(Summary, TheAudioNoSpectrumHoldsIsSaid) {
    struct Case {
        size_t spectra;
        uint64_t analysedFrames;
        uint64_t frames;
        UINT32 rate;
        const char* said;
    };
    // The wording turns on one period of 0.2 s, 9600 frames at 48 kHz: 9500 frames are "less than
    // one", 9600 no longer are. With spectra, the rest is frames minus analysedFrames: 48000 -
    // 40000 = 8000 frames, 0.167 s. No rest gives an empty text.
    const Case cases[] = {
        {0, 0, 0, 48000, "no spectrum: 0.000 s of audio, less than one 0.2 s analysis period"},
        {0, 0, 7200, 48000, "no spectrum: 0.150 s of audio, less than one 0.2 s analysis period"},
        {0, 0, 9500, 48000, "no spectrum: 0.198 s of audio, less than one 0.2 s analysis period"},
        {0, 0, 9600, 48000, "no spectrum of the 0.200 s of audio"},  // no pass came, in real time say
        {5, 48000, 48000, 48000, ""},
        {50, 441000, 441000, 44100, ""},
        {4, 40000, 48000, 48000, "the last 0.167 s, after the last analysis period, is in no spectrum"},
        {50, 480000, 484800, 48000, "the last 0.100 s, after the last analysis period, is in no spectrum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.spectra) + " spectra to " + std::to_string(c.analysedFrames) + " of " +
                     std::to_string(c.frames));
        EXPECT_EQ(UnanalysedAudioText(c.spectra, c.analysedFrames, c.frames, c.rate), c.said);
    }
    HostReport report = LongRun();
    // With the spectra reaching the last frame nothing is left over. The searched words occur in
    // each of the wordings above, so none of them may appear.
    report.spectraEnd = report.stats.frames;
    EXPECT_EQ(SummaryEntry(Joined(SummaryLines(report)), "records").find("no spectrum"), std::string::npos);
}

}  // namespace
