/*
 * Draws the spectrogram with cairo and returns the encoded bytes. DrawSpectrogram takes the layout
 * from the number of columns, widens it to the text measured on a scratch surface, and lets Draw
 * paint on an image surface for PNG or a stream surface for SVG. Both formats reach the result
 * through Append, PNG in one explicit write and SVG as cairo puts it out, complete only once the
 * surface is finished. Check turns a cairo failure into a HostError.
 */
#include "tools/apo-host/spectrogram_picture.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/level_bins.h"
#include "analysis/level_scale.h"
#include "tools/apo-host/host_error.h"

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";  // fonts-dejavu-core, found through fontconfig
constexpr double kTitleSize = 12;
constexpr double kLabelSize = 10;
constexpr Rgb kBackground{24, 24, 24};
constexpr Rgb kInk{200, 200, 200};
constexpr int kKeyLevelTicks[] = {0, 45, 90, 135};
constexpr int kKeyDbTicks[] = {0, 20, 40, 60, 80, 100};
const char* const kNotes[kNoteLines] = {
    "level = 1.35 × dB at a fresh peak, then 30 % less each pass it is not renewed",
    "dB: 20·log10 of the bin's scaled magnitude, clamped to 0 to 100",
};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

enum class Align { Left, Centre, Right };

void SetColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

void Fill(cairo_t* cr, double x, double y, double w, double h, Rgb colour) {
    SetColour(cr, colour);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// The font belongs to the context, so the scratch context and the drawing one each need it set
// before TextWidth or Text is called on them.
void UseFont(cairo_t* cr, double size) {
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

double TextWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // The advance, not the inked width: it counts the space around the glyphs, so it is how far
    // the pen moves.
    return extents.x_advance;
}

// `x` is the left end, the middle or the right end of the text; `baseline` its base line.
void Text(cairo_t* cr, double x, double baseline, const std::string& text, Align align) {
    double width = TextWidth(cr, text);
    double left = align == Align::Left ? x : align == Align::Centre ? x - width / 2 : x - width;
    SetColour(cr, kInk);
    cairo_move_to(cr, left, baseline);
    cairo_show_text(cr, text.c_str());
}

std::string Title(const PictureHeading& heading) {
    return "apo-host  " + heading.input + "  ·  " + std::to_string(heading.rate) + " Hz, " +
           std::to_string(heading.channels) + (heading.channels == 1 ? " channel" : " channels");
}

// The width the text asks for, at least the layout's.
int PictureWidth(const SpectrogramLayout& layout, const std::string& title) {
    // One pixel is enough, as measuring text draws nothing; the real surface cannot be made until
    // the width is known.
    Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1), cairo_surface_destroy);
    Context cr(cairo_create(scratch.get()), cairo_destroy);
    UseFont(cr.get(), kTitleSize);
    double widest = TextWidth(cr.get(), title);
    UseFont(cr.get(), kLabelSize);
    for (const char* note : kNotes) widest = std::max(widest, TextWidth(cr.get(), note));
    return std::max(layout.width, int(std::ceil(widest)) + 2 * kPictureMargin);
}

template <size_t N>
void DrawPanel(cairo_t* cr, const SpectrogramLayout& layout, int top, size_t column, const INT32 (&levels)[N]) {
    // Levels run upwards: of 34 bins, row 0 is drawn 33 * 3 = 99 pixels down and row 33 at the top
    // of the panel.
    for (size_t row = 0; row < N; ++row)
        Fill(cr, layout.plotLeft + int(column) * layout.columnWidth, top + int(N - 1 - row) * kLevelRowPixels,
             layout.columnWidth, kLevelRowPixels, LevelColour(levels[row]));
}

void DrawFrequencyAxis(cairo_t* cr, const SpectrogramLayout& layout, int top, std::span<const int> bins, UINT32 rate) {
    for (const FrequencyTick& tick : FrequencyTicks(bins, rate)) {
        // With the plot's left edge at 48, the tick covers 44 to 48 and the label ends at 42.
        Fill(cr, layout.plotLeft - kTickLength, top + tick.y, kTickLength, 1, kInk);
        Text(cr, layout.plotLeft - kTickLength - 2, top + tick.y + 4, tick.label, Align::Right);
    }
}

void DrawTimeAxis(cairo_t* cr, const SpectrogramLayout& layout, const SpectrogramColumns& spectra, UINT32 rate,
                  int width) {
    Fill(cr, layout.plotLeft, layout.axisY, layout.plotWidth, 1, kInk);
    const double baseline = layout.timeLabelTop + kLabelSize;
    for (const TimeTick& tick : TimeTicks(spectra.Columns(), layout.columnWidth, rate)) {
        int x = layout.plotLeft + tick.x;
        Fill(cr, x, layout.axisY, 1, kTickLength, kInk);
        // A centred label reaches half its width to each side, so its centre is held that far from
        // both edges of the picture; the tick itself stays at its true place.
        double half = TextWidth(cr, tick.label) / 2;
        Text(cr, std::clamp(double(x), half, width - half), baseline, tick.label, Align::Centre);
    }
    // The unit of the frequency axes, clear of the first time label.
    Text(cr, layout.plotLeft - 3 * kTickLength, baseline, "Hz", Align::Right);
}

// The strip of every level's colour, levels on its left, dB of a fresh peak on its right.
void DrawKey(cairo_t* cr, const SpectrogramLayout& layout) {
    for (int level = 0; level <= kTopLevel; ++level)
        Fill(cr, layout.keyLeft, KeyY(layout, level) - kKeyRowsPerLevel / 2.0, kKeyStripWidth, kKeyRowsPerLevel,
             LevelColour(level));
    const int right = layout.keyLeft + kKeyStripWidth;
    Text(cr, layout.keyLeft - 2, layout.keyTop - 6, "level", Align::Right);
    Text(cr, right + 2, layout.keyTop - 6, "dB", Align::Left);
    for (int level : kKeyLevelTicks) {
        double y = std::floor(KeyY(layout, level));
        Fill(cr, layout.keyLeft - kTickLength, y, kTickLength, 1, kInk);
        Text(cr, layout.keyLeft - kTickLength - 2, y + 4, std::to_string(level), Align::Right);
    }
    for (int db : kKeyDbTicks) {
        double y = std::floor(KeyY(layout, PeakLevelOfDb(db)));
        Fill(cr, right, y, kTickLength, 1, kInk);
        Text(cr, right + kTickLength + 2, y + 4, std::to_string(db), Align::Left);
    }
}

void Draw(cairo_t* cr, const SpectrogramLayout& layout, int width, const SpectrogramColumns& spectra,
          const PictureHeading& heading) {
    // Covers the surface's initial black or transparent content, and has to come before the
    // panels.
    Fill(cr, 0, 0, width, layout.height, kBackground);
    const std::vector<SpectrogramColumns::Column>& columns = spectra.Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        DrawPanel(cr, layout, layout.bandsTop, i, columns[i].bandLevels);
        DrawPanel(cr, layout, layout.binsTop, i, columns[i].binLevels);
    }
    UseFont(cr, kTitleSize);
    Text(cr, kPictureMargin, kPictureMargin + kTitleSize, Title(heading), Align::Left);
    UseFont(cr, kLabelSize);
    DrawFrequencyAxis(cr, layout, layout.bandsTop, kBandLevelBins, heading.rate);
    DrawFrequencyAxis(cr, layout, layout.binsTop, kBinLevelBins, heading.rate);
    DrawTimeAxis(cr, layout, spectra, heading.rate, width);
    DrawKey(cr, layout);
    for (size_t i = 0; i < std::size(kNotes); ++i)
        Text(cr, kPictureMargin, layout.noteTop + kLabelSize + kNoteLineHeight * double(i), kNotes[i], Align::Left);
}

// Cairo's write callback, given the output a piece at a time: each piece goes at the end, so the
// order of calls is the order of the bytes. The closure is the result vector, which must outlive
// the surface.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Cairo objects keep an error once they have one and ignore later drawing, so one check after a
// run of calls is enough.
void Check(cairo_status_t status) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw HostError(std::string("cannot draw the picture: ") + cairo_status_to_string(status));
}

}  // namespace


std::vector<uint8_t> DrawSpectrogram(const SpectrogramColumns& spectra, const PictureHeading& heading,
                                     PictureFormat format) {
    const SpectrogramLayout layout = LayoutFor(spectra.Columns().size());
    const int width = PictureWidth(layout, Title(heading));
    // Declared before the surface and so destroyed after it: when a check throws, an SVG surface
    // may still write here while it is being destroyed.
    std::vector<uint8_t> bytes;
    Surface surface(format == PictureFormat::Svg
                        ? cairo_svg_surface_create_for_stream(Append, &bytes, width, layout.height)
                        : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, layout.height),
                    cairo_surface_destroy);
    Check(cairo_surface_status(surface.get()));
    {
        // The context holds a reference to the surface; the block drops it before the surface is
        // finished and given up.
        Context cr(cairo_create(surface.get()), cairo_destroy);
        Draw(cr.get(), layout, width, spectra, heading);
        Check(cairo_status(cr.get()));
    }
    if (format == PictureFormat::Png) Check(cairo_surface_write_to_png_stream(surface.get(), Append, &bytes));
    // Finishing writes out the rest of an SVG, so the status is read once more afterwards to catch
    // a failure in that last part.
    cairo_surface_finish(surface.get());
    Check(cairo_surface_status(surface.get()));
    // The font caches live for the process otherwise; a run draws one picture.
    surface.reset();
    // Needs the cairo objects gone, hence the reset above. Fontconfig is shut down last, since
    // cairo's cached fonts can hold its objects until then.
    cairo_debug_reset_static_data();
    FcFini();
    return bytes;
}
