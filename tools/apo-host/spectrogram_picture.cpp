/*
 * Turns the analysed columns of a stream into one finished picture and returns its encoded bytes.
 * DrawSpectrogram refuses a format this build cannot write, lays the picture out from the column
 * count, widens it where the text needs more room, then paints and encodes it. Painting goes from
 * back to front: background, the two level panels, then text, axes and colour key. The font is
 * state of the canvas: text is measured and shown in the font last set, so UseFont has to come
 * before the helpers that write.
 */
#include "tools/apo-host/spectrogram_picture.h"

#include <algorithm>
#include <cmath>

#include "analysis/level_bins.h"
#include "analysis/level_scale.h"
#include "tools/apo-host/picture_canvas.h"
#include "tools/common/tool_error.h"
#include "tools/files/file_identity.h"

namespace {

// Both sizes also serve as the drop from the top of a text line to its baseline.
constexpr double kTitleSize = 12;
constexpr double kLabelSize = 10;
constexpr Rgb kBackground{24, 24, 24};
constexpr Rgb kInk{200, 200, 200};
constexpr int kKeyLevelTicks[] = {0, 45, 90, 135};
constexpr int kKeyDbTicks[] = {0, 20, 40, 60, 80, 100};
// One entry short of kNoteLines: the last line is left for the heading's note on unanalysed audio,
// which Draw puts under these.
const char* const kNotes[kNoteLines - 1] = {
    "level = 1.35 × dB at a fresh peak, then 30 % less each pass it is not renewed",
    "dB: 20·log10 of the bin's scaled magnitude, clamped to 0 to 100",
};

enum class Align { Left, Centre, Right };

// `x` is the left end, the middle or the right end of the text; `baseline` its base line.
void Text(PictureCanvas& canvas, double x, double baseline, const std::string& text, Align align) {
    double width = canvas.TextWidth(text);
    // With x = 100 and a text 40 wide, the left end falls at 100 for Left, 80 for Centre and 60
    // for Right.
    double left = align == Align::Left ? x : align == Align::Centre ? x - width / 2 : x - width;
    canvas.ShowText(left, baseline, text, kInk);
}

// Both measured by PictureWidth and drawn by Draw, so the width reserved is that of the very text
// shown.
std::string Title(const PictureHeading& heading) {
    return "apo-host  " + heading.input + "  ·  " + std::to_string(heading.rate) + " Hz, " +
           std::to_string(heading.channels) + (heading.channels == 1 ? " channel" : " channels");
}

// The width the text asks for, at least the layout's.
int PictureWidth(const SpectrogramLayout& layout, const PictureHeading& heading) {
    // A one-pixel canvas that is only measured on, because the real one cannot be made before its
    // width is known.
    PictureCanvas scratch(1, 1, PictureFormat::Png);
    scratch.UseFont(kTitleSize);
    double widest = scratch.TextWidth(Title(heading));
    scratch.UseFont(kLabelSize);
    for (const char* note : kNotes) widest = std::max(widest, scratch.TextWidth(note));
    if (!heading.unanalysed.empty()) widest = std::max(widest, scratch.TextWidth(heading.unanalysed));
    // Rounded up before the two margins are added, so a widest text of 700.2 reserves 701 pixels
    // between them.
    return std::max(layout.width, int(std::ceil(widest)) + 2 * kPictureMargin);
}

// N comes from the array passed, so one body serves the band and the bin panel whatever their row
// counts.
template <size_t N>
void DrawPanel(PictureCanvas& canvas, const SpectrogramLayout& layout, int top, size_t column,
               const INT32 (&levels)[N]) {
    // Row 0 is the bottom one: with three rows, row 0 is drawn two row heights below `top` and row
    // 2 at `top` itself.
    for (size_t row = 0; row < N; ++row)
        canvas.Fill(layout.plotLeft + int(column) * layout.columnWidth, top + int(N - 1 - row) * kLevelRowPixels,
                    layout.columnWidth, kLevelRowPixels, LevelColour(levels[row]));
}

void DrawFrequencyAxis(PictureCanvas& canvas, const SpectrogramLayout& layout, int top, std::span<const int> bins,
                       UINT32 rate) {
    for (const FrequencyTick& tick : FrequencyTicks(bins, rate)) {
        canvas.Fill(layout.plotLeft - kTickLength, top + tick.y, kTickLength, 1, kInk);
        // The baseline lies 4 below the tick, which brings the middle of the small label about
        // level with it.
        Text(canvas, layout.plotLeft - kTickLength - 2, top + tick.y + 4, tick.label, Align::Right);
    }
}

void DrawTimeAxis(PictureCanvas& canvas, const SpectrogramLayout& layout, const SpectrogramColumns& spectra,
                  UINT32 rate, int width) {
    canvas.Fill(layout.plotLeft, layout.axisY, layout.plotWidth, 1, kInk);
    const double baseline = layout.timeLabelTop + kLabelSize;
    for (const TimeTick& tick : TimeTicks(spectra.Columns(), layout.columnWidth, rate)) {
        int x = layout.plotLeft + tick.x;
        canvas.Fill(x, layout.axisY, 1, kTickLength, kInk);
        double half = canvas.TextWidth(tick.label) / 2;
        // A label near an edge is shifted inwards to stay whole: in a picture 800 wide, a label 30
        // wide at x = 795 is centred on 785 and ends at 800. std::clamp needs its low bound not
        // above its high one, so a label must never be wider than the picture.
        Text(canvas, std::clamp(double(x), half, width - half), baseline, tick.label, Align::Centre);
    }
    // The unit of the frequency axes, clear of the first time label.
    Text(canvas, layout.plotLeft - 3 * kTickLength, baseline, "Hz", Align::Right);
}

// The strip of every level's colour, levels on its left, dB of a fresh peak on its right.
void DrawKey(PictureCanvas& canvas, const SpectrogramLayout& layout) {
    // Each cell is centred on its level's KeyY, so the ticks below, placed by the same function,
    // point at the middle of a colour.
    for (int level = 0; level <= kTopLevel; ++level)
        canvas.Fill(layout.keyLeft, KeyY(layout, level) - kKeyRowsPerLevel / 2.0, kKeyStripWidth, kKeyRowsPerLevel,
                    LevelColour(level));
    const int right = layout.keyLeft + kKeyStripWidth;
    Text(canvas, layout.keyLeft - 2, layout.keyTop - 6, "level", Align::Right);
    Text(canvas, right + 2, layout.keyTop - 6, "dB", Align::Left);
    for (int level : kKeyLevelTicks) {
        // Floored so that the one-pixel tick starts on a whole pixel row.
        double y = std::floor(KeyY(layout, level));
        canvas.Fill(layout.keyLeft - kTickLength, y, kTickLength, 1, kInk);
        Text(canvas, layout.keyLeft - kTickLength - 2, y + 4, std::to_string(level), Align::Right);
    }
    for (int db : kKeyDbTicks) {
        // The dB scale has no positions of its own: each value is first turned into the level of a
        // fresh peak. By the factor in the printed note, 20 dB stands beside level 27 and 100 dB
        // beside 135.
        double y = std::floor(KeyY(layout, PeakLevelOfDb(db)));
        canvas.Fill(right, y, kTickLength, 1, kInk);
        Text(canvas, right + kTickLength + 2, y + 4, std::to_string(db), Align::Left);
    }
}

void Draw(PictureCanvas& canvas, const SpectrogramLayout& layout, int width, const SpectrogramColumns& spectra,
          const PictureHeading& heading) {
    // Has to come first, as it covers the whole canvas, including any width added for the text.
    canvas.Fill(0, 0, width, layout.height, kBackground);
    const std::vector<SpectrogramColumns::Column>& columns = spectra.Columns();
    // Both panels take the same column index, so a moment in time has the same x in each. Without
    // columns the panels stay background.
    for (size_t i = 0; i < columns.size(); ++i) {
        DrawPanel(canvas, layout, layout.bandsTop, i, columns[i].bandLevels);
        DrawPanel(canvas, layout, layout.binsTop, i, columns[i].binLevels);
    }
    canvas.UseFont(kTitleSize);
    Text(canvas, kPictureMargin, kPictureMargin + kTitleSize, Title(heading), Align::Left);
    // Stays in force for everything below; the axes and the key set no font themselves.
    canvas.UseFont(kLabelSize);
    DrawFrequencyAxis(canvas, layout, layout.bandsTop, kBandLevelBins, heading.rate);
    DrawFrequencyAxis(canvas, layout, layout.binsTop, kBinLevelBins, heading.rate);
    DrawTimeAxis(canvas, layout, spectra, heading.rate, width);
    DrawKey(canvas, layout);
    for (size_t i = 0; i < std::size(kNotes); ++i)
        Text(canvas, kPictureMargin, layout.noteTop + kLabelSize + kNoteLineHeight * double(i), kNotes[i], Align::Left);
    // Placed one line after the last fixed note, in the line that kNotes leaves free.
    if (!heading.unanalysed.empty())
        Text(canvas, kPictureMargin, layout.noteTop + kLabelSize + kNoteLineHeight * double(std::size(kNotes)),
             heading.unanalysed, Align::Left);
}

}  // namespace

PictureFormat PictureFormatFor(const std::string& path) {
    // Goes by the name alone; whether this build can write the format is decided by
    // CheckPictureFormat.
    return HasExtension(path, "svg") ? PictureFormat::Svg : PictureFormat::Png;
}

std::string PictureFormatsText() {
    return CanvasWrites(PictureFormat::Svg) ? "SVG for a name ending in .svg, PNG for any other" : "PNG";
}

void CheckPictureFormat(PictureFormat format) {
    if (!CanvasWrites(format)) throw ToolError("an SVG picture is drawn only by the Linux build: name a .png");
}

std::vector<uint8_t> DrawSpectrogram(const SpectrogramColumns& spectra, const PictureHeading& heading,
                                     PictureFormat format) {
    // Checked here too, before any layout or canvas is made, so a caller that did not check first
    // gets the same error.
    CheckPictureFormat(format);
    const SpectrogramLayout layout = LayoutFor(spectra.Columns().size());
    const int width = PictureWidth(layout, heading);
    PictureCanvas canvas(width, layout.height, format);
    Draw(canvas, layout, width, spectra, heading);
    return canvas.Bytes();
}
