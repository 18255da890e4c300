// A PNG read back, for the picture tests.
#pragma once

#include <string>
#include <vector>

#include "tools/apo-host/spectrogram.h"

struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top; empty when the bytes are no PNG

    Rgb At(int x, int y) const { return pixels.at(size_t(y) * size_t(width) + size_t(x)); }
};

PngPixels ReadPng(const std::string& bytes);

inline bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
