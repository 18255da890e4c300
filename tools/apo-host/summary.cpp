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

}  // namespace

std::vector<std::string> SummaryLines(const HostReport& report) {
    const StreamStats& s = report.stats;
    double audio = double(s.frames) / report.rate;
    double processing = s.apoProcessSeconds + report.analysisCpuSeconds;
    std::string written;
    for (const std::string& path : report.written) written += (written.empty() ? "" : ", ") + path;
    return {
        "input       " + report.input,
        "asked       " + report.asked,
        "agreed      input " + report.agreedInput,
        "            output " + report.agreedOutput,
        Format("processed   %llu frames in %llu buffers of %u frames: %.3f s of audio, paced %s",
               (unsigned long long)s.frames, (unsigned long long)s.buffers, report.bufferFrames, audio,
               report.pace == Pace::Offline ? "offline" : "in real time"),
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
}
