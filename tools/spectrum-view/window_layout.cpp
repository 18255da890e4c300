#include "tools/spectrum-view/window_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "analysis/level_bins.h"
#include "tools/display/frequency_marks.h"
#include "tools/display/record_text.h"
#include "tools/spectrum-view/viewer_reading.h"

namespace {

constexpr int kMargin = 8;
constexpr int kLevelAxisWidth = 40;  // the level labels left of a plot
constexpr int kTickLength = 4;
constexpr int kMinTickSpacing = 56;  // pixels between frequency labels at least
constexpr int kMarkerHeight = 2;
constexpr std::array<int, 4> kLevelTickValues{0, kTopLevel / 3, 2 * kTopLevel / 3, kTopLevel};

// Keeps a record's out-of-range level from drawing a bar outside its plot or raising a peak above
// the scale.
int Clamped(int level) { return std::clamp(level, 0, kTopLevel); }

// Pixels of a level above the plot's bottom.
int LevelHeight(int level, int plotHeight) { return (Clamped(level) * plotHeight + kTopLevel / 2) / kTopLevel; }

// Where frequency `hz` falls along bars whose bins are `bins`, as a fractional bar index; the
// bins rise, so between two bars the frequency is placed in proportion.
double BarIndexOf(double hz, std::span<const int> bins, UINT32 rate) {
    // Takes the first pair whose upper bin reaches hz: with bars at 100 and 200 Hz, 150 Hz gives
    // 0.5. Equal neighbouring bins would divide by zero, so the bins must strictly rise.
    for (size_t i = 0; i + 1 < bins.size(); ++i) {
        double low = BinFrequencyHz(bins[i], rate), high = BinFrequencyHz(bins[i + 1], rate);
        if (hz <= high) return double(i) + (hz - low) / (high - low);
    }
    return double(bins.size() - 1);
}

// Round frequencies within the bars' range, at the first 1-2-5 step whose labels keep apart.
std::vector<AxisTick> FrequencyTicks(std::span<const int> bins, UINT32 rate, const PixelRect& plot) {
    int width = plot.right - plot.left;
    double barWidth = double(width) / double(bins.size());
    double first = BinFrequencyHz(bins.front(), rate), last = BinFrequencyHz(bins.back(), rate);
    // An average over the distance between the first and last bar centres, hence one bar fewer
    // than the count; it needs at least two bins.
    double pixelsPerHz = barWidth * double(bins.size() - 1) / (last - first);
    double step = 1;
    // Steps run 1, 2, 5, 10, 20, 50 and so on, i / 3 giving the power of ten. At 0.01 pixels per
    // Hz, 5000 gives 50 pixels, too few, so 10000 is taken.
    for (int i = 0; step * pixelsPerHz < kMinTickSpacing; ++i)
        step = std::pow(10.0, i / 3) * std::array{2, 5, 10}[i % 3];
    std::vector<AxisTick> ticks;
    // Starts at the first multiple of the step inside the range: from 150 Hz with step 100, at
    // 200.
    for (double hz = std::ceil(first / step) * step; hz <= last; hz += step) {
        // A whole index means a bar's centre, so half a bar is added to get from its left edge to
        // there.
        int x = plot.left + int(std::lround((BarIndexOf(hz, bins, rate) + 0.5) * barWidth));
        ticks.push_back({x, FrequencyLabel(hz)});
    }
    return ticks;
}

// Levels, peaks and bins must run in parallel, one entry per bar, since the loop indexes peaks by
// the number of levels.
PanelLayout LayOutPanel(std::string title, uint32_t colour, std::span<const INT32> levels, std::span<const int> peaks,
                        std::span<const int> bins, UINT32 rate, const PixelRect& area) {
    PanelLayout panel;
    panel.title = std::move(title);
    panel.barColour = colour;
    panel.plot = {area.left + kLevelAxisWidth, area.top + kLineHeight + kLineHeight / 2, area.right - kMargin,
                  area.bottom - kTickLength - kLineHeight};
    const PixelRect& plot = panel.plot;
    int height = plot.bottom - plot.top;
    int count = int(levels.size());
    for (int i = 0; i < count; ++i) {
        // Both edges are computed from the index, so rounding never adds up and the last bar ends
        // at the plot's right. With 312 pixels for 10 bars, bar 0 is 31 wide and bar 4, from 124
        // to 156, is 32 before the gap.
        int left = plot.left + i * (plot.right - plot.left) / count;
        int right = plot.left + (i + 1) * (plot.right - plot.left) / count;
        if (right - left >= 4) --right;  // a gap between bars wide enough to have one
        panel.bars.push_back({left, plot.bottom - LevelHeight(levels[i], height), right, plot.bottom});
        int peakTop = plot.bottom - LevelHeight(peaks[i], height);
        // A zero peak still adds an empty rectangle, keeping markers and bars at the same index.
        // At the top level the marker lies just above the plot, in the space left under the title.
        panel.markers.push_back(peaks[i] > 0 ? PixelRect{left, peakTop - kMarkerHeight, right, peakTop} : PixelRect{});
    }
    for (int level : kLevelTickValues)
        panel.levelTicks.push_back({plot.bottom - LevelHeight(level, height), std::to_string(level)});
    panel.frequencyTicks = FrequencyTicks(bins, rate, plot);
    return panel;
}

std::string StateText(const WindowView& view) {
    switch (view.state) {
    case WindowState::Live:
        return LiveRecordText();
    case WindowState::Stale:
        return StaleRecordText();
    case WindowState::Stopped:
        return ZeroRecordText();
    case WindowState::NoRecord:
        return NoRecordText();
    case WindowState::NotFound:
        return "endpoint not found: " + view.detail;
    case WindowState::Unreadable:
        break;
    }
    return UnreadableStoreText(view.detail);
}

}  // namespace

PeakLevels NextPeaks(const PeakLevels& peaks, const SpectrumRecord& record) {
    PeakLevels next;
    for (size_t i = 0; i < next.bands.size(); ++i)
        next.bands[i] = std::max(Clamped(record.nBandLevels[i]), peaks.bands[i] - 1);
    for (size_t i = 0; i < next.bins.size(); ++i)
        next.bins[i] = std::max(Clamped(record.nBinLevels[i]), peaks.bins[i] - 1);
    return next;
}

std::string StatusText(const WindowView& view) {
    std::string text = StateText(view);
    if (!view.notListening.empty()) return text + "; " + NotListeningText(view.notListening);
    if (!view.listening && view.longWithoutRecords) return text + "; " + CaptureHintText("tick Listen (--listen)");
    return text;
}

std::string TitleText(const std::string& endpoint, const WindowView& view) {
    return "spectrum-view - " + endpoint + " - " + StatusText(view) + (view.listening ? " - listening" : "");
}

WindowLayout LayOutWindow(const WindowView& view, int width, int height) {
    width = std::max(width, kMinClientWidth);
    height = std::max(height, kMinClientHeight);
    WindowLayout layout;
    layout.header = {kMargin, kMargin, width - kMargin, kMargin + kLineHeight};
    layout.headerText = EngineValuesText(view.record) + "    levels 0-" + std::to_string(kTopLevel) +
                        "    frequencies at " + std::to_string(view.rate) + " Hz";
    layout.listen = {width - kMargin - kListenWidth, height - kMargin - kLineHeight, width - kMargin, height - kMargin};
    layout.status = {kMargin, layout.listen.top, layout.listen.left - kMargin, layout.listen.bottom};
    layout.statusText = StatusText(view);
    switch (view.state) {
    case WindowState::Live:
        layout.statusColour = window_colour::kLive;
        break;
    case WindowState::Stale:
    case WindowState::Stopped:
    case WindowState::NoRecord:
        layout.statusColour = window_colour::kStopped;
        break;
    case WindowState::NotFound:
    case WindowState::Unreadable:
        layout.statusColour = window_colour::kFault;
        break;
    }
    int top = layout.header.bottom + kMargin, bottom = layout.status.top - kMargin;
    int middle = (top + bottom) / 2;
    const SpectrumRecord& record = view.record;
    layout.bands = LayOutPanel(std::to_string(kBandLevelCount) + " band levels, frequency in Hz",
                               window_colour::kBandBar, record.nBandLevels, view.peaks.bands, kBandLevelBins, view.rate,
                               {0, top, width, middle});
    layout.bins = LayOutPanel(std::to_string(kBinLevelCount) + " bin levels, frequency in Hz", window_colour::kBinBar,
                              record.nBinLevels, view.peaks.bins, kBinLevelBins, view.rate, {0, middle, width, bottom});
    return layout;
}
