#include "tools/apo-host/summary.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof(text), format, values...);
    return text;
}

std::string Records(const HostReport& report) {
    std::string text = Format("%zu published (%zu spectra", report.records, report.spectra);
    if (report.zeroRecordLast) text += ", then the zero record";
    text += ")";
    const PublishTrouble& trouble = report.publishTrouble;
    if (trouble.failedWrites)
        text += Format("; %zu of them not published for other processes (", trouble.failedWrites) + trouble.cause + ")";
    if (report.pace == Pace::Offline && !report.stats.analysisThread) text += "; no analysis thread ran";
    return text;
}

std::string Peak(float peak) {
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

const char* Stopped(LiveStop stop) {
    switch (stop) {
    case LiveStop::Length:
        return "after --seconds";
    case LiveStop::InputEnd:
        return "at the input's end";
    case LiveStop::Interrupt:
        return "by an interrupt (Ctrl+C)";
    default:
        return "by a failure of the device";
    }
}

// What a live run adds: the devices, the packets met, and the stream's own thread.
std::vector<std::string> LiveLines(const HostReport& report, const LiveStats& live) {
    std::vector<std::string> lines;
    for (const std::string* device : {&live.inputDevice, &live.renderDevice})
        if (!device->empty()) lines.push_back((lines.empty() ? "device      " : "            ") + *device);
    double audio = double(report.stats.frames) / report.rate;
    lines.push_back("packets     " + PacketSizes(live) +
                    Format("; %llu silent, %llu discontinuities, %llu xruns, %llu suspends",
                           (unsigned long long)live.silentPackets, (unsigned long long)live.discontinuities,
                           (unsigned long long)live.xruns, (unsigned long long)live.suspends));
    lines.push_back(Format("latency     %.1f ms", live.latencySeconds * 1000.0));
    lines.push_back("thread      real-time priority " + live.priority +
                    Format("; APOProcess %.3f %% of real time, the longest packet %.3f ms of its %.1f ms",
                           audio > 0 ? report.stats.apoProcessSeconds / audio * 100.0 : 0.0,
                           live.longestApoProcess * 1000.0, 1000.0 * report.bufferFrames / report.rate));
    lines.push_back(std::string("stopped     ") + Stopped(live.stop));
    return lines;
}

}  // namespace

std::vector<std::string> SummaryLines(const HostReport& report) {
    const StreamStats& s = report.stats;
    double audio = double(s.frames) / report.rate;
    double processing = s.apoProcessSeconds + report.analysisCpuSeconds;
    std::string written;
    for (const std::string& path : report.written) written += (written.empty() ? "" : ", ") + path;
    std::vector<std::string> lines{
        "input       " + report.input,
        "asked       " + report.asked,
        "agreed      input " + report.agreedInput,
        "            output " + report.agreedOutput,
        Format("processed   %llu frames in %llu buffers of %u frames: %.3f s of audio, paced %s",
               (unsigned long long)s.frames, (unsigned long long)s.buffers, report.bufferFrames, audio,
               Paced(report).c_str()),
        Format("processing  %.4f s (APOProcess %.4f s, analysis thread %.4f s): %.3f %% of one core in real time, "
               "%.0fx faster",
               processing, s.apoProcessSeconds, report.analysisCpuSeconds,
               LoadPercent(s, report.analysisCpuSeconds, report.rate), processing > 0 ? audio / processing : 0.0),
        Format("run         %.4f s from the first buffer to the unlock: %.0fx real time", s.wallSeconds,
               s.wallSeconds > 0 ? audio / s.wallSeconds : 0.0),
        "records     " + Records(report),
        "peak        " + Peak(s.peak),
        "written     " + (written.empty() ? std::string("nothing") : written),
    };
    if (report.live) {
        std::vector<std::string> live = LiveLines(report, *report.live);
        lines.insert(lines.end() - 1, live.begin(), live.end());
    }
    return lines;
}
