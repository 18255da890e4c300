// The few primitives the spectrogram is drawn with, one implementation per platform: cairo with
// DejaVu Sans on Linux (PNG or SVG), GDI with Tahoma on Windows (PNG only). Coordinates are
// pixels from the top left corner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/apo-host/spectrogram.h"

// The formats a picture is written in.
enum class PictureFormat { Png, Svg };

// Whether this platform's canvas writes the format.
bool CanvasWrites(PictureFormat format);

// ToolError when the platform cannot make or draw the surface.
class PictureCanvas {
public:
    PictureCanvas(int width, int height, PictureFormat format);
    ~PictureCanvas();
    PictureCanvas(const PictureCanvas&) = delete;
    PictureCanvas& operator=(const PictureCanvas&) = delete;

    void Fill(double x, double y, double width, double height, Rgb colour);
    // The font of the text that follows, `size` pixels to the em.
    void UseFont(double size);
    double TextWidth(const std::string& text);
    // UTF-8 text from `left` on the base line `baseline`.
    void ShowText(double left, double baseline, const std::string& text, Rgb colour);
    // The picture in its format; the canvas draws no more after it.
    std::vector<uint8_t> Bytes();

private:
    struct State;  // the platform's surface
    std::unique_ptr<State> state_;
};
