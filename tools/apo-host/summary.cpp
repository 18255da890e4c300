/*
 * Turns the report of a finished run into the lines of text shown for it. SummaryLines goes
 * through the report from the input to the files written and hands each label, with its parts, to
 * one Summary, which indents and breaks them and gives up its lines at the end. The smaller
 * functions each word one fact. The live part is optional: without it the lines on device,
 * packets, latency, thread and stop are left out.
 */
#include "tools/apo-host/summary.h"

#include <cmath>
#include <cstdio>

#include "analysis/analysis_thread.h"
#include "tools/apo-host/unanalysed_audio.h"

namespace {

// Every line fits a terminal of 80 columns: a label of 12, then its text, broken at spaces onto
// lines under it. A name is never broken, so only a name longer than the space goes past.
constexpr size_t kLineColumns = 80;
constexpr size_t kLabelColumns = 12;

std::string Format(const char* format, auto... values) {
    // Text past 255 bytes is cut, so names and causes of unknown length are joined on outside, as
    // strings.
    char text[256];
    std::snprintf(text, sizeof(text), format, values...);
    return text;
}

// Columns on a terminal: one a character of the UTF-8 text.
size_t Columns(const std::string& text) {
    size_t columns = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: the two bytes of "é"
    // make one column.
    for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
    return columns;
}

class Summary {
public:
    // Each part starts a line of its own, the first after `label`.
    void Add(const std::string& label, const std::vector<std::string>& parts) {
        // The label must be at most 12 bytes, as the subtraction is unsigned; "processing", with
        // 10, gets two spaces.
        std::string lead = label + std::string(kLabelColumns - label.size(), ' ');
        for (const std::string& part : parts) {
            Wrap(lead, part);
            lead = std::string(kLabelColumns, ' ');
        }
    }
    // A name is shown whole.
    void AddNames(const std::string& label, const std::vector<std::string>& names) {
        std::string lead = label + std::string(kLabelColumns - label.size(), ' ');
        for (const std::string& name : names) {
            lines_.push_back(lead + name);
            lead = std::string(kLabelColumns, ' ');
        }
    }
    // Moves the lines out, so it can be called only on a Summary given up with std::move.
    std::vector<std::string> Lines() && { return std::move(lines_); }

private:
    void Wrap(const std::string& lead, const std::string& text) {
        std::string line = lead;
        size_t start = 0;
        // With <= an empty text still makes one pass and yields a line with the lead alone; after
        // the last word start is size + 1, which ends the loop.
        while (start <= text.size()) {
            size_t end = std::min(text.find(' ', start), text.size());
            std::string word = text.substr(start, end - start);
            // A line no longer than the lead holds no word yet and takes the next one whatever its
            // width. After that a word must fit with its space: 70 columns take a word of 9 (70 +
            // 1 + 9 = 80), while one of 10 goes to a new line.
            if (line.size() > kLabelColumns && Columns(line) + 1 + Columns(word) > kLineColumns) {
                lines_.push_back(line);
                line = std::string(kLabelColumns, ' ') + word;
            } else {
                line += (line.size() > kLabelColumns ? " " : "") + word;
            }
            start = end + 1;
        }
        lines_.push_back(line);
    }

    std::vector<std::string> lines_;
};

// A live capture that came far faster than real time (a device that keeps no clock): the analysis,
// on wall time, had no period of it.
std::string NoClockText(const HostReport& report) {
    const double audio = double(report.stats.frames) / report.rate;
    // The text is given only when at least one period of audio came, no spectrum was made and the
    // audio ran at twice real time or faster: 10 s in 5 s counts, 10 s in 6 s does not.
    if (!report.live || report.spectra > 0 || audio < kAnalysisPeriodMs / 1000.0 ||
        report.stats.wallSeconds * 2 > audio)
        return "";
    return Format(
        "no spectrum: the device delivered %.3f s of audio in %.3f s, and the analysis runs on wall "
        "time: for a device that keeps no clock (a plain file), give --pace realtime",
        audio, report.stats.wallSeconds);
}

std::vector<std::string> Records(const HostReport& report) {
    std::string count = Format("%zu published (%zu spectra", report.records, report.spectra);
    if (report.zeroRecordLast) count += ", then the zero record";
    std::vector<std::string> parts{count + ")"};
    std::string unanalysed = NoClockText(report);
    // The missing clock says more than the general text, which is asked for only when the clock is
    // not the cause.
    if (unanalysed.empty())
        unanalysed = UnanalysedAudioText(report.spectra, report.spectraEnd, report.stats.frames, report.rate);
    if (!unanalysed.empty()) parts.push_back(unanalysed);
    const PublishTrouble& trouble = report.publishTrouble;
    if (trouble.failedWrites)
        parts.push_back(Format("%zu of them not published for other processes (", trouble.failedWrites) +
                        trouble.cause + ")");
    if (report.pace == Pace::Offline && !report.stats.analysisThread) parts.push_back("no analysis thread ran");
    return parts;
}

std::string Peak(float peak) {
    // The logarithm of 0 is not finite, so silence is worded by hand; a peak of 0.5 reads "-6.02
    // dBFS (0.500000)".
    if (peak <= 0) return "-inf dBFS (0)";
    return Format("%.2f dBFS (%.6f)", 20.0 * std::log10(double(peak)), double(peak));
}

std::string Paced(const HostReport& report) {
    if (report.live) return "by the device";
    return report.pace == Pace::Offline ? "offline" : "in real time";
}

std::string PacketSizes(const LiveStats& live) {
    std::string text;
    for (const PacketSize& size : live.packetSizes)
        text += (text.empty() ? "" : ", ") + Format("%llu of %zu frames", (unsigned long long)size.count, size.frames);
    return text.empty() ? "none" : text;
}

std::string StopCause(const LiveStats& live) {
    switch (live.stop) {
    case LiveStop::Length:
        return "after --seconds";
    case LiveStop::InputEnd:
        return "at the input's end";
    case LiveStop::Interrupt:
        return "by " + (live.interruption.empty() ? std::string("an interrupt") : live.interruption);
    default:
        return "by a failure of the device";
    }
}

std::string Stopped(const LiveStats& live) {
    return StopCause(live) + (live.renderStalled ? ", the render device stalled: what it holds is not played" : "");
}

// What a live run adds: the devices, the packets met, and the stream's own thread.
void AddLive(Summary& summary, const HostReport& report, const LiveStats& live) {
    std::vector<std::string> devices;
    // Either name may be empty and is then skipped; with both empty no device line is written.
    for (const std::string* device : {&live.inputDevice, &live.renderDevice})
        if (!device->empty()) devices.push_back(*device);
    if (!devices.empty()) summary.Add("device", devices);
    double audio = double(report.stats.frames) / report.rate;
    summary.Add("packets", {PacketSizes(live) +
                            Format("; %llu silent, %llu discontinuities, %llu xruns, %llu suspends",
                                   (unsigned long long)live.silentPackets, (unsigned long long)live.discontinuities,
                                   (unsigned long long)live.xruns, (unsigned long long)live.suspends)});
    summary.Add("latency", {Format("%.1f ms", live.latencySeconds * 1000.0)});
    // The load is processing time over audio time, or 0 for a run without audio. The longest
    // packet is set against the time one buffer lasts: 480 frames at 48000 Hz give 10.0 ms.
    summary.Add("thread", {"real-time priority " + live.priority + ";",
                           Format("APOProcess %.3f %% of real time, the longest packet %.3f ms of its %.1f ms",
                                  audio > 0 ? report.stats.apoProcessSeconds / audio * 100.0 : 0.0,
                                  live.longestApoProcess * 1000.0, 1000.0 * report.bufferFrames / report.rate)});
    summary.Add("stopped", {Stopped(live)});
}

}  // namespace

std::vector<std::string> SummaryLines(const HostReport& report) {
    const StreamStats& s = report.stats;
    double audio = double(s.frames) / report.rate;
    double processing = s.apoProcessSeconds + report.analysisCpuSeconds;
    Summary summary;
    // A file's name is shown whole; a capture device's text breaks as any text does.
    const bool capture = report.live && !report.live->inputDevice.empty();
    if (capture)
        summary.Add("input", {report.input});
    else
        summary.AddNames("input", {report.input});
    summary.Add("asked", {report.asked});
    summary.Add("agreed", {"input " + report.agreedInput, "output " + report.agreedOutput});
    summary.Add("processed", {Format("%llu frames in %llu buffers of %u frames:", (unsigned long long)s.frames,
                                     (unsigned long long)s.buffers, report.bufferFrames),
                              Format("%.3f s of audio, paced %s", audio, Paced(report).c_str())});
    // The factor is audio over processing time: 10 s handled in 0.5 s is 20x. With no time
    // measured it is 0, which avoids the division.
    summary.Add("processing", {Format("%.4f s (APOProcess %.4f s, analysis thread %.4f s):", processing,
                                      s.apoProcessSeconds, report.analysisCpuSeconds),
                               Format("%.3f %% of one core in real time, %.0fx faster",
                                      LoadPercent(s, report.analysisCpuSeconds, report.rate),
                                      processing > 0 ? audio / processing : 0.0)});
    // Wall time also holds any waiting, so a run paced in real time comes out near 1x, however
    // little it processed.
    summary.Add("run", {Format("%.4f s from the first buffer to the unlock: %.0fx real time", s.wallSeconds,
                               s.wallSeconds > 0 ? audio / s.wallSeconds : 0.0)});
    summary.Add("records", Records(report));
    summary.Add("peak", {Peak(s.peak)});
    if (report.live) AddLive(summary, report, *report.live);
    // AddNames writes one line a name, so with an empty list the label would vanish without
    // "nothing".
    summary.AddNames("written", report.written.empty() ? std::vector<std::string>{"nothing"} : report.written);
    return std::move(summary).Lines();
}
