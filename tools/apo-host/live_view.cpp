/*
 * Lays out the terminal view of a run, a title, the latest record as bars and a progress line, and
 * limits how often it is redrawn. LiveView::Show gives the frame a callback that builds the lines
 * for a terminal size, and a one-line status made from the same progress text.
 */
#include "tools/apo-host/live_view.h"

#include <algorithm>
#include <cstdio>

#include "tools/display/spectrum_bars.h"

namespace {

constexpr int kWidestProgressBar = 40;
constexpr auto kRedrawPeriod = std::chrono::milliseconds(50);

std::string ProgressText(const LiveProgress& p) {
    char text[128];
    if (p.totalFrames == 0)  // a capture until it is stopped, a stream of unknown length
        std::snprintf(text, sizeof(text), "%.1f s   load %.2f %%   records %zu", double(p.frames) / p.rate,
                      p.loadPercent, p.records);
    else
        std::snprintf(text, sizeof(text), "%.1f s / %.1f s   load %.2f %%   records %zu", double(p.frames) / p.rate,
                      double(p.totalFrames) / p.rate, p.loadPercent, p.records);
    return text;
}

// "[████······] " before the text, the bar as wide as the line leaves room for; none when the
// length is not known.
std::string ProgressLine(const LiveProgress& p, int columns) {
    std::string text = ProgressText(p);
    // The 3 columns are the two brackets and the space: 80 columns and a text of 50 leave a bar of
    // 27.
    int width = std::min(kWidestProgressBar, columns - 3 - TextColumns(text));
    if (width < 1 || p.totalFrames == 0) return text;
    // Capped at the total, so an overrun shows a full bar. Multiplying first keeps the fraction:
    // 240000 of 480000 frames at width 40 fill 20.
    int filled = int(std::min(p.frames, p.totalFrames) * uint64_t(width) / p.totalFrames);
    std::string bar = "[";
    for (int i = 0; i < width; ++i) bar += i < filled ? "█" : "·";
    return bar + "] " + text;
}

}  // namespace

std::vector<std::string> LiveViewLines(const std::string& title, const SpectrumRecord& latest,
                                       const LiveProgress& progress, TerminalSize size) {
    // Two rows are kept back for the title and the progress line.
    std::vector<std::string> bars = BarsToFit(latest, TerminalSize{size.columns, size.rows - 2}, progress.rate);
    if (bars.empty()) return {};
    std::vector<std::string> lines{title};
    for (std::string& line : bars) lines.push_back(std::move(line));
    lines.push_back(ProgressLine(progress, size.columns));
    return lines;
}

std::string LiveViewStatus(const LiveProgress& progress) { return "apo-host  " + ProgressText(progress); }

void LiveView::Show(const SpectrumRecord& latest, const LiveProgress& progress, bool last) {
    auto now = std::chrono::steady_clock::now();
    // A skipped call is not made up for later; the next one that is due draws its own, newer
    // record.
    if (!last && now - shown_ < kRedrawPeriod) return;
    shown_ = now;
    frame_.Draw([&](TerminalSize size) { return LiveViewLines(title_, latest, progress, size); },
                LiveViewStatus(progress));
}
