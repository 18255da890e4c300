/*
 * Draws labels from a table of bitmaps, filling one square of the image for each lit bit.
 */
#include "tools/apo-host/digit_font.h"

namespace {

// Five rows of three bits each, the top row first, the leftmost pixel the highest bit.
struct Glyph {
    char c;
    unsigned char rows[kGlyphHeight];
};

constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'s', {0, 3, 6, 1, 6}},
};

const Glyph* Find(char c) {
    for (const Glyph& glyph : kGlyphs)
        if (glyph.c == c) return &glyph;
    return nullptr;
}

}  // namespace

int TextWidth(const std::string& text, int scale) {
    // At scale 2, four characters take 4 * 4 * 2 - 2 = 30 pixels: the gap after the last is taken
    // off.
    return text.empty() ? 0 : int(text.size()) * (kGlyphWidth + 1) * scale - scale;
}

void DrawText(Image& image, int x, int y, const std::string& text, int scale, Rgb colour) {
    for (char c : text) {
        if (const Glyph* glyph = Find(c)) {
            // The mask 4 >> col goes from the left bit to the right, so a row of 6 lights columns
            // 0 and 1.
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int col = 0; col < kGlyphWidth; ++col)
                    if (glyph->rows[row] & (4 >> col)) image.Fill(x + col * scale, y + row * scale, scale, scale, colour);
        }
        // A character without a glyph still takes its width, in step with TextWidth.
        x += (kGlyphWidth + 1) * scale;
    }
}
