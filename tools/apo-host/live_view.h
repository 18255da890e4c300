// The host's view on a terminal while it runs: the latest record as bars, and the progress.
#pragma once

#include <chrono>
#include <string>

#include "analysis/analysis_block.h"
#include "tools/common/terminal_frame.h"

class LiveView {
public:
    LiveView(std::string title, uint64_t totalFrames, UINT32 rate);
    // Redraws at most 20 times a second, and always when `last`.
    void Show(const SpectrumRecord& latest, uint64_t frames, double loadPercent, size_t records,
              bool last);

private:
    std::string title_;
    uint64_t totalFrames_;
    UINT32 rate_;
    TerminalFrame frame_;
    std::chrono::steady_clock::time_point shown_{};
};
