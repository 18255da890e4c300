/*
 * Draws with GDI into a bitmap whose memory the process can read, then packs those pixels into RGB
 * and encodes them as a PNG in memory. The constructor sets up the surface and the text modes that
 * ShowText relies on, and UseFont sets the font that TextWidth and ShowText share. A failed GDI
 * call in the drawing methods ends in a ToolError. Bytes comes last, as it frees the surface.
 */
#include "tools/apo-host/picture_canvas.h"

#include <windows.h>

// stb_image_write's one definition: Debian's libstb provides it on Linux, the cross build has
// only its header.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cmath>

#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

namespace {

constexpr const wchar_t* kFontFace = L"Tahoma";  // a TrueType face of Windows and of Wine's own fonts

[[noreturn]] void Fail(const char* what) { throw ToolError(std::string("cannot draw the picture: ") + what); }

COLORREF Colour(Rgb c) { return RGB(c.r, c.g, c.b); }

int Pixel(double at) { return int(std::lround(at)); }

WideString Wide(const std::string& text) { return WideText(text, "cannot draw the picture: its text is not UTF-8"); }

// The callback stb_image_write hands its output to; context is the vector that Bytes passes in. It
// appends, so output in several pieces joins up in order.
void Append(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    auto* from = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), from, from + size);
}

}  // namespace

bool CanvasWrites(PictureFormat format) { return format == PictureFormat::Png; }

// A 32-bit top-down DIB section selected into a memory DC; the objects it selected are put back
// before they are deleted.
struct PictureCanvas::State {
    int width = 0;
    int height = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ firstBitmap = nullptr;
    HFONT font = nullptr;
    // The font the device context came with, kept from the first UseFont so that it can be
    // selected again before ours is deleted.
    HGDIOBJ firstFont = nullptr;
    const uint32_t* pixels = nullptr;  // 0x00RRGGBB, row by row from the top

    // GDI does not delete a bitmap or font properly while a device context holds it, hence the
    // order. This also runs when the constructor throws partway, as state_ is built by then;
    // handles not yet made are null and skipped.
    ~State() {
        if (font) {
            SelectObject(dc, firstFont);
            DeleteObject(font);
        }
        if (bitmap) {
            SelectObject(dc, firstBitmap);
            DeleteObject(bitmap);
        }
        if (dc) DeleteDC(dc);
    }
};

PictureCanvas::PictureCanvas(int width, int height, PictureFormat) : state_(new State{width, height}) {
    State& s = *state_;
    s.dc = CreateCompatibleDC(nullptr);
    if (!s.dc) Fail("no memory device context");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: the first row is the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    s.bitmap = CreateDIBSection(s.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!s.bitmap) Fail("no bitmap of its size");
    s.pixels = static_cast<const uint32_t*>(bits);
    s.firstBitmap = SelectObject(s.dc, s.bitmap);
    SetBkMode(s.dc, TRANSPARENT);
    // Makes the y given to TextOutW the base line, as ShowText promises, rather than the top of
    // the text.
    SetTextAlign(s.dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
}

PictureCanvas::~PictureCanvas() = default;

void PictureCanvas::Fill(double x, double y, double width, double height, Rgb colour) {
    HDC dc = state_->dc;
    // The edges are rounded, not the width, so that rectangles that touch leave no gap or overlap:
    // 0 to 1.6 fills pixels 0 and 1, and the next, from 1.6, starts at 2.
    RECT rect{Pixel(x), Pixel(y), Pixel(x + width), Pixel(y + height)};
    // The stock DC brush takes its colour from the device context, so there is no brush to create
    // and delete for a rectangle.
    SetDCBrushColor(dc, Colour(colour));
    if (!FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)))) Fail("a rectangle failed");
}

void PictureCanvas::UseFont(double size) {
    State& s = *state_;
    // A negative height asks for the em size; a positive one would mean the cell height, which
    // includes internal leading.
    HFONT font = CreateFontW(-Pixel(size), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, kFontFace);
    if (!font) Fail("no font");
    HGDIOBJ previous = SelectObject(s.dc, font);
    // The new font is selected by now, so the one before it is free to be deleted. On the first
    // call the previous font belongs to the device context and is kept instead.
    if (s.font)
        DeleteObject(s.font);
    else
        s.firstFont = previous;
    s.font = font;
}

double PictureCanvas::TextWidth(const std::string& text) {
    WideString wide = Wide(text);
    SIZE size{};
    if (!GetTextExtentPoint32W(state_->dc, wide.c_str(), int(wide.size()), &size)) Fail("text cannot be measured");
    return size.cx;
}

void PictureCanvas::ShowText(double left, double baseline, const std::string& text, Rgb colour) {
    WideString wide = Wide(text);
    SetTextColor(state_->dc, Colour(colour));
    if (!TextOutW(state_->dc, Pixel(left), Pixel(baseline), wide.c_str(), int(wide.size()))) Fail("text failed");
}

std::vector<uint8_t> PictureCanvas::Bytes() {
    const State& s = *state_;
    GdiFlush();  // GDI may still hold drawing back from the DIB's memory
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(s.width) * size_t(s.height) * 3);
    for (size_t i = 0; i < size_t(s.width) * size_t(s.height); ++i) {
        uint32_t pixel = s.pixels[i];
        // Drops the unused top byte and puts red first: 0x00FF8000 becomes 255, 128, 0.
        rgb.insert(rgb.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
    }
    std::vector<uint8_t> bytes;
    if (!stbi_write_png_to_func(Append, &bytes, s.width, s.height, 3, rgb.data(), s.width * 3))
        Fail("PNG cannot be written");
    state_.reset();
    return bytes;
}
