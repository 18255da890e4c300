// An RGB picture in memory, and the PNG bytes of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

struct Image {
    int width;
    int height;
    std::vector<Rgb> pixels;  // row by row from the top

    Image(int w, int h, Rgb fill) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}
    void Set(int x, int y, Rgb colour) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = colour;
    }
    void Fill(int x, int y, int w, int h, Rgb colour) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Set(i, j, colour);
    }
};

// Encoded with stb_image_write.
std::vector<uint8_t> EncodePng(const Image& image);
