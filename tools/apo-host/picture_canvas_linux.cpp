/*
 * Draws on a cairo surface and hands back the encoded picture. An SVG surface streams into
 * State::bytes through Append, while a PNG is encoded from the finished pixels in Bytes(). Cairo
 * keeps the first error in the context, so the drawing calls check nothing and Bytes() reports it.
 * TextWidth and ShowText use the font that UseFont set last.
 */
#include "tools/apo-host/picture_canvas.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include "tools/common/tool_error.h"

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";  // fonts-dejavu-core, found through fontconfig

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void Check(cairo_status_t status) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw ToolError(std::string("cannot draw the picture: ") + cairo_status_to_string(status));
}

void SetColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

}  // namespace

bool CanvasWrites(PictureFormat) { return true; }

struct PictureCanvas::State {
    PictureFormat format;
    // Declared before the surface and so destroyed after it: an SVG surface dropped without
    // Bytes() still writes its ending here.
    std::vector<uint8_t> bytes;  // where an SVG surface writes as it goes
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{nullptr, cairo_surface_destroy};
    // Declared last, so that the context goes before the surface it draws on.
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr{nullptr, cairo_destroy};
};

PictureCanvas::PictureCanvas(int width, int height, PictureFormat format) : state_(new State{format, {}}) {
    state_->surface.reset(format == PictureFormat::Svg
                              ? cairo_svg_surface_create_for_stream(Append, &state_->bytes, width, height)
                              : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    Check(cairo_surface_status(state_->surface.get()));
    state_->cr.reset(cairo_create(state_->surface.get()));
}

PictureCanvas::~PictureCanvas() = default;

void PictureCanvas::Fill(double x, double y, double width, double height, Rgb colour) {
    cairo_t* cr = state_->cr.get();
    SetColour(cr, colour);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}

void PictureCanvas::UseFont(double size) {
    cairo_select_font_face(state_->cr.get(), kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(state_->cr.get(), size);
}

double PictureCanvas::TextWidth(const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(state_->cr.get(), text.c_str(), &extents);
    // The advance, not the width of the ink: it counts trailing spaces and the gaps beside the
    // letters, so text placed after it follows on evenly.
    return extents.x_advance;
}

void PictureCanvas::ShowText(double left, double baseline, const std::string& text, Rgb colour) {
    cairo_t* cr = state_->cr.get();
    SetColour(cr, colour);
    cairo_move_to(cr, left, baseline);
    cairo_show_text(cr, text.c_str());
}

std::vector<uint8_t> PictureCanvas::Bytes() {
    Check(cairo_status(state_->cr.get()));
    state_->cr.reset();
    cairo_surface_t* surface = state_->surface.get();
    if (state_->format == PictureFormat::Png) Check(cairo_surface_write_to_png_stream(surface, Append, &state_->bytes));
    // Finishing makes an SVG surface write the rest of its document through Append, so the bytes
    // are whole, and a late error shows, only after this.
    cairo_surface_finish(surface);
    Check(cairo_surface_status(surface));
    // The font caches live for the process otherwise; a run draws one picture.
    state_->surface.reset();
    // Cairo allows this only when none of its objects is live, hence both resets above. Fontconfig
    // ends last, because cairo's font caches hold objects of it.
    cairo_debug_reset_static_data();
    FcFini();
    return std::move(state_->bytes);
}
