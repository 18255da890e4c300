// Where the spectrum window draws what, in client pixels: plain rectangles, positions, text and
// colours worked out from the record, the peaks and the client size. The drawing only paints
// them, and tests read them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/level_scale.h"
#include "analysis/spectrum_record.h"
#include "platform/types.h"

constexpr UINT32 kDefaultRate = 48000;
// The client size the layout needs at least; the window is never made smaller.
constexpr int kMinClientWidth = 360;
constexpr int kMinClientHeight = 260;
constexpr int kLineHeight = 16;   // a row of text
constexpr int kListenWidth = 64;  // the Listen choice, a check box at the status line's end

// Colours as 0xRRGGBB.
namespace window_colour {
constexpr uint32_t kBackground = 0x101418;
constexpr uint32_t kText = 0xC8C8C8;
constexpr uint32_t kAxis = 0x707880;
constexpr uint32_t kBandBar = 0x3FA7D6;
constexpr uint32_t kBinBar = 0x59CD90;
constexpr uint32_t kPeak = 0xF5D547;
constexpr uint32_t kLive = 0x59CD90;
constexpr uint32_t kStopped = 0xF29E4C;
constexpr uint32_t kFault = 0xEE4266;
}  // namespace window_colour

// Right and bottom excluded.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

// A labelled position on an axis: x on the frequency axis, y on the level axis.
struct AxisTick {
    int at = 0;
    std::string label;
    bool operator==(const AxisTick&) const = default;
};

// The highest level of each bar lately, falling one level a poll once the bar is lower.
struct PeakLevels {
    std::array<int, kBandLevelCount> bands{};
    std::array<int, kBinLevelCount> bins{};
};
PeakLevels NextPeaks(const PeakLevels& peaks, const SpectrumRecord& record);

// What the window shows: the state of the endpoint and its record, and of the capture stream it
// keeps open while Listen is ticked.
enum class WindowState { Live, Stale, Stopped, NoRecord, NotFound, Unreadable };
struct WindowView {
    WindowState state = WindowState::NoRecord;
    std::string detail;  // why, for NotFound and Unreadable
    SpectrumRecord record{};
    PeakLevels peaks;
    UINT32 rate = kDefaultRate;
    bool listening = false;
    std::string notListening;         // why the stream could not be opened or was lost
    bool longWithoutRecords = false;  // RecordWatch::LongWithoutRecords
};

struct PanelLayout {
    std::string title;
    uint32_t barColour = 0;
    PixelRect plot;
    std::vector<PixelRect> bars;     // a bar per level, bottom on the plot's bottom
    std::vector<PixelRect> markers;  // a peak marker per bar, just above its peak level
    std::vector<AxisTick> levelTicks;
    std::vector<AxisTick> frequencyTicks;
};

struct WindowLayout {
    PixelRect header;
    std::string headerText;
    PanelLayout bands;  // the band levels, above
    PanelLayout bins;   // the bin levels, below
    PixelRect status;
    std::string statusText;
    uint32_t statusColour = 0;
    PixelRect listen;  // the Listen choice, right of the status line
};

// A client smaller than the minimum is laid out at the minimum.
WindowLayout LayOutWindow(const WindowView& view, int width, int height);

// The status line's text: the views' state texts, or "endpoint not found: ..."; then why the
// window does not listen, or, while it does not, the hint once no live record came for a while.
std::string StatusText(const WindowView& view);
// The window's title: the endpoint, the status text, and whether it listens.
std::string TitleText(const std::string& endpoint, const WindowView& view);
