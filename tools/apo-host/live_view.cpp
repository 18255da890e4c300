#include "tools/apo-host/live_view.h"

#include <algorithm>
#include <cstdio>

#include "tools/common/spectrum_bars.h"

namespace {

constexpr int kBarRows = 16;
constexpr int kProgressWidth = 40;
constexpr auto kRedrawPeriod = std::chrono::milliseconds(50);

std::string ProgressLine(uint64_t frames, uint64_t total, UINT32 rate, double loadPercent, size_t records) {
    int filled = total ? int(std::min<uint64_t>(frames, total) * kProgressWidth / total) : kProgressWidth;
    std::string bar = "[";
    for (int i = 0; i < kProgressWidth; ++i) bar += i < filled ? "█" : "·";
    char text[128];
    std::snprintf(text, sizeof(text), "] %.1f s / %.1f s   load %.2f %%   records %zu", double(frames) / rate,
                  double(total) / rate, loadPercent, records);
    return bar + text;
}

}  // namespace

LiveView::LiveView(std::string title, uint64_t totalFrames, UINT32 rate)
    : title_(std::move(title)), totalFrames_(totalFrames), rate_(rate), frame_(stdout) {}

void LiveView::Show(const SpectrumRecord& latest, uint64_t frames, double loadPercent, size_t records,
                    bool last) {
    auto now = std::chrono::steady_clock::now();
    if (!last && now - shown_ < kRedrawPeriod) return;
    shown_ = now;
    std::vector<std::string> lines{title_};
    for (std::string& line : RenderBars(latest, kBarRows)) lines.push_back(std::move(line));
    lines.push_back(ProgressLine(frames, totalFrames_, rate_, loadPercent, records));
    frame_.Draw(lines);
}
