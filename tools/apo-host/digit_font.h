// A tiny built-in font for the time axis: digits, the decimal point and "s".
#pragma once

#include <string>

#include "tools/apo-host/image.h"

constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;

// Width in pixels of `text` drawn at `scale`, one column of space between glyphs.
int TextWidth(const std::string& text, int scale);
// Draws `text` with its top left corner at (x, y); characters without a glyph are skipped.
void DrawText(Image& image, int x, int y, const std::string& text, int scale, Rgb colour);
