// The host's view on a terminal while it runs: the latest record as bars, and the progress.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "analysis/spectrum_record.h"
#include "tools/display/terminal_frame.h"

struct LiveProgress {
    uint64_t frames;
    uint64_t totalFrames;
    UINT32 rate;
    double loadPercent;
    size_t records;
};

// The view on a terminal of `size`: the title, the bars as tall as fit, and a progress bar as
// wide as fits; none when the bars do not fit.
std::vector<std::string> LiveViewLines(const std::string& title, const SpectrumRecord& latest,
                                       const LiveProgress& progress, TerminalSize size);
// The one line shown instead on a smaller terminal.
std::string LiveViewStatus(const LiveProgress& progress);

class LiveView {
public:
    explicit LiveView(std::string title) : title_(std::move(title)), frame_(stdout) {}
    // Redraws at most 20 times a second, and always when `last`.
    void Show(const SpectrumRecord& latest, const LiveProgress& progress, bool last);

private:
    std::string title_;
    TerminalFrame frame_;
    std::chrono::steady_clock::time_point shown_{};
};
