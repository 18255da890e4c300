/*
 * Decodes an image held in memory into rows of Rgb, leaving the pixels empty when stb_image cannot
 * read it.
 */
#include "tests/tools/png_pixels.h"

#include <stb_image.h>

#include <cstring>

// The memcpy below needs Rgb to match stb_image's three packed bytes.
static_assert(sizeof(Rgb) == 3);

PngPixels ReadPng(const std::string& bytes) {
    PngPixels png;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                                            &png.width, &png.height, &channels, 3);
    if (!pixels) return png;
    png.pixels.resize(size_t(png.width) * size_t(png.height));
    std::memcpy(png.pixels.data(), pixels, png.pixels.size() * sizeof(Rgb));
    stbi_image_free(pixels);
    return png;
}
