// The window's layout over known records and client sizes.
#include "tools/spectrum-view/window_layout.h"

#include <gtest/gtest.h>

#include "analysis/level_bins.h"
#include "tools/display/frequency_marks.h"

namespace {

SpectrumRecord Ramp() {
    SpectrumRecord record{};
    record.nHeader11 = 11;
    record.nHeader12 = -12;
    for (int i = 0; i < kBandLevelCount; ++i) record.nBandLevels[i] = i * kTopLevel / (kBandLevelCount - 1);
    for (int i = 0; i < kBinLevelCount; ++i) record.nBinLevels[i] = kTopLevel - i * 4;
    return record;
}

WindowView LiveView(const SpectrumRecord& record) {
    WindowView view;
    view.state = WindowState::Live;
    view.record = record;
    view.peaks = NextPeaks({}, record);
    return view;
}

// Bars share the plot's bottom, rise in proportion to the level and stand in order without
// overlapping, for sizes from the minimum up.
TEST(WindowLayout, BarsStandOnThePlotInProportionToTheirLevels) {
    SpectrumRecord record = Ramp();
    for (auto [width, height] : {std::pair{kMinClientWidth, kMinClientHeight}, {900, 600}, {1917, 1203}}) {
        WindowLayout layout = LayOutWindow(LiveView(record), width, height);
        for (const PanelLayout* panel : {&layout.bands, &layout.bins}) {
            const PixelRect& plot = panel->plot;
            int plotHeight = plot.bottom - plot.top;
            ASSERT_GT(plotHeight, 40);
            const INT32* levels = panel == &layout.bands ? record.nBandLevels : record.nBinLevels;
            for (size_t i = 0; i < panel->bars.size(); ++i) {
                const PixelRect& bar = panel->bars[i];
                EXPECT_EQ(bar.bottom, plot.bottom);
                EXPECT_NEAR(bar.bottom - bar.top, double(levels[i]) * plotHeight / kTopLevel, 0.5) << i;
                EXPECT_GE(bar.left, plot.left);
                EXPECT_LE(bar.right, plot.right);
                EXPECT_GT(bar.right, bar.left) << "bar " << i << " at width " << width;
                if (i) {
                    EXPECT_GE(bar.left, panel->bars[i - 1].right);
                }
            }
        }
        EXPECT_EQ(layout.bands.bars.size(), size_t(kBandLevelCount));
        EXPECT_EQ(layout.bins.bars.size(), size_t(kBinLevelCount));
        EXPECT_LE(layout.bands.plot.bottom, layout.bins.plot.top - kLineHeight);
        EXPECT_LT(layout.bins.plot.bottom, layout.status.top);
        EXPECT_LE(layout.status.bottom, std::max(height, kMinClientHeight));
    }
}

// Levels outside 0..135 are drawn at the ends of the scale.
TEST(WindowLayout, LevelsOutsideTheScaleAreClamped) {
    SpectrumRecord record{};
    record.nBandLevels[0] = -5;
    record.nBandLevels[1] = 500;
    WindowLayout layout = LayOutWindow(LiveView(record), 900, 600);
    EXPECT_EQ(layout.bands.bars[0].top, layout.bands.plot.bottom);
    EXPECT_EQ(layout.bands.bars[1].top, layout.bands.plot.top);
}

// A marker sits just above its peak, which holds the highest level and falls one a poll.
TEST(WindowLayout, PeakMarkersHoldTheHighestLevelAndFallSlowly) {
    SpectrumRecord high{}, low{};
    high.nBandLevels[3] = 100;
    high.nBinLevels[5] = 60;
    low.nBandLevels[3] = 40;
    low.nBinLevels[5] = 59;
    PeakLevels peaks = NextPeaks({}, high);
    for (int poll = 1; poll <= 5; ++poll) {
        peaks = NextPeaks(peaks, low);
        EXPECT_EQ(peaks.bands[3], 100 - poll);
    }
    EXPECT_EQ(peaks.bins[5], 59);  // the bar rose past the falling peak
    EXPECT_EQ(peaks.bands[0], 0);

    WindowView view = LiveView(low);
    view.peaks = peaks;
    WindowLayout layout = LayOutWindow(view, 900, 600);
    const PixelRect& plot = layout.bands.plot;
    const PixelRect& marker = layout.bands.markers[3];
    EXPECT_EQ(marker.bottom, plot.bottom - (95 * (plot.bottom - plot.top) + kTopLevel / 2) / kTopLevel);
    EXPECT_EQ(marker.bottom - marker.top, 2);
    EXPECT_EQ(marker.left, layout.bands.bars[3].left);
    EXPECT_EQ(marker.right, layout.bands.bars[3].right);
    EXPECT_EQ(layout.bins.markers[5].bottom, layout.bins.bars[5].top);
    EXPECT_EQ(layout.bands.markers[0], PixelRect{});  // no peak, no marker
}

// Frequency ticks at round frequencies, placed along the bars by the bins the levels read, at
// the rate given; level ticks at 0, 45, 90 and 135.
TEST(WindowLayout, AxesAreLabelledFromTheMappingAtTheRate) {
    struct Case {
        UINT32 rate;
        std::vector<std::string> firstBinLabels;
    };
    for (const Case& c : {Case{48000, {"0", "200", "400"}}, Case{44100, {"0", "100", "200"}}}) {
        WindowView view = LiveView(Ramp());
        view.rate = c.rate;
        WindowLayout layout = LayOutWindow(view, 900, 600);
        for (const PanelLayout* panel : {&layout.bands, &layout.bins}) {
            const std::array<int, kBandLevelCount>* bands = panel == &layout.bands ? &kBandLevelBins : nullptr;
            ASSERT_GE(panel->frequencyTicks.size(), 3u);
            for (size_t i = 1; i < panel->frequencyTicks.size(); ++i)
                EXPECT_GE(panel->frequencyTicks[i].at - panel->frequencyTicks[i - 1].at, 56);
            // A tick stands between the centres of the two bars whose frequencies bracket its
            // own, on a bar's centre where the frequency is that bar's.
            double barWidth = double(panel->plot.right - panel->plot.left) / double(panel->bars.size());
            auto centre = [&](size_t b) { return panel->plot.left + (double(b) + 0.5) * barWidth; };
            auto frequency = [&](size_t b) { return BinFrequencyHz(bands ? (*bands)[b] : kBinLevelBins[b], c.rate); };
            for (const AxisTick& tick : panel->frequencyTicks) {
                double hz = std::stod(tick.label) * (tick.label.back() == 'k' ? 1000 : 1);
                size_t b = 0;
                while (b + 1 < panel->bars.size() && frequency(b + 1) <= hz) ++b;
                ASSERT_LT(b + 1, panel->bars.size()) << tick.label;
                EXPECT_GE(tick.at, centre(b) - 1) << tick.label;
                EXPECT_LE(tick.at, frequency(b) == hz ? centre(b) + 1 : centre(b + 1) + 1) << tick.label;
                EXPECT_EQ(FrequencyLabel(hz), tick.label);
            }
        }
        for (size_t i = 0; i < c.firstBinLabels.size(); ++i)
            EXPECT_EQ(layout.bins.frequencyTicks[i].label, c.firstBinLabels[i]) << c.rate;
        // Bin 0 is 0 Hz: the first tick is the first bar's centre.
        EXPECT_NEAR(layout.bins.frequencyTicks[0].at, (layout.bins.bars[0].left + layout.bins.bars[0].right) / 2.0,
                    1.0);
        std::vector<int> levelAt;
        for (const AxisTick& tick : layout.bands.levelTicks) levelAt.push_back(tick.at);
        const PixelRect& plot = layout.bands.plot;
        EXPECT_EQ(levelAt.front(), plot.bottom);
        EXPECT_EQ(levelAt.back(), plot.top);
        EXPECT_EQ(layout.bands.levelTicks[1].label, "45");
    }
    // At 48 kHz bin 8 is 187.5 Hz; band ticks are whole kilohertz from there to 15.8 kHz.
    WindowLayout layout = LayOutWindow(LiveView(Ramp()), 900, 600);
    EXPECT_EQ(layout.bands.frequencyTicks.front().label, "2k");
    EXPECT_EQ(layout.bands.frequencyTicks.back().label, "14k");
}

// The status line says what the endpoint's store holds, in the colour of that state; the
// header shows both header values and the rate.
TEST(WindowLayout, StatusAndHeader) {
    struct Case {
        WindowState state;
        std::string detail;
        std::string text;
        uint32_t colour;
    };
    for (const Case& c :
         {Case{WindowState::Live, "", "live", window_colour::kLive},
          Case{WindowState::Stale, "", "stale: not renewed for over a second, its host is gone or stuck",
               window_colour::kStopped},
          Case{WindowState::Stopped, "", "all zero: stopped or silent", window_colour::kStopped},
          Case{WindowState::NoRecord, "", "no record yet", window_colour::kStopped},
          Case{WindowState::NotFound, "no endpoint has the GUID {X}",
               "endpoint not found: no endpoint has the GUID {X}", window_colour::kFault},
          Case{WindowState::Unreadable, "E_FAIL", "the published store cannot be read: E_FAIL",
               window_colour::kFault}}) {
        WindowView view;
        view.state = c.state;
        view.detail = c.detail;
        view.record.nHeader11 = 1234;
        view.record.nHeader12 = -7;
        view.rate = 44100;
        WindowLayout layout = LayOutWindow(view, 900, 600);
        EXPECT_EQ(layout.statusText, c.text);
        EXPECT_EQ(layout.statusColour, c.colour);
        EXPECT_EQ(layout.headerText,
                  "engine value 1: 1234   engine value 2: -7    levels 0-135    frequencies at 44100 Hz");
        EXPECT_EQ(layout.status.bottom, 600 - 8);
    }
}

// The Listen box ends the status row, inside the client at every size; the status line stops
// short of it.
TEST(WindowLayout, TheListenBoxEndsTheStatusRow) {
    for (auto [width, height] : {std::pair{100, 100}, std::pair{kMinClientWidth, kMinClientHeight}, {900, 600}}) {
        SCOPED_TRACE(width);
        WindowLayout layout = LayOutWindow(WindowView{}, width, height);
        int right = std::max(width, kMinClientWidth) - 8;
        EXPECT_EQ(layout.listen, (PixelRect{right - kListenWidth, layout.status.top, right, layout.status.bottom}));
        EXPECT_LT(layout.status.right, layout.listen.left);
        EXPECT_GT(layout.status.right - layout.status.left, 200);
    }
}

// After the record's state the status says why the window cannot listen, or, not listening, the
// hint once no live record came for a while; the title adds that it listens.
TEST(WindowLayout, StatusAndTitleSayHowTheWindowListens) {
    const std::string hint = "records come only while something captures from the endpoint: tick Listen (--listen)";
    struct Case {
        WindowState state;
        bool listening;
        std::string notListening;
        bool longWithoutRecords;
        std::string status;
        std::string title;
    };
    for (const Case& c : {
             Case{WindowState::Live, true, "", false, "live", "live - listening"},
             Case{WindowState::NoRecord, false, "", false, "no record yet", "no record yet"},
             Case{WindowState::NoRecord, false, "", true, "no record yet; " + hint, "no record yet; " + hint},
             Case{WindowState::Stopped, false, "", true, "all zero: stopped or silent; " + hint,
                  "all zero: stopped or silent; " + hint},
             Case{WindowState::Stopped, true, "", true, "all zero: stopped or silent",
                  "all zero: stopped or silent - listening"},
             Case{WindowState::NoRecord, false, "lost", true, "no record yet; not listening: lost",
                  "no record yet; not listening: lost"},
         }) {
        SCOPED_TRACE(c.status);
        WindowView view;
        view.state = c.state;
        view.listening = c.listening;
        view.notListening = c.notListening;
        view.longWithoutRecords = c.longWithoutRecords;
        EXPECT_EQ(LayOutWindow(view, 900, 600).statusText, c.status);
        EXPECT_EQ(TitleText("{X}", view), "spectrum-view - {X} - " + c.title);
    }
}

}  // namespace
