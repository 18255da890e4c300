/*
 * Has stb_image_write encode three-channel pixels into a byte vector through a callback.
 */
#include "tools/apo-host/image.h"

#include <stb_image_write.h>

// The encoder reads the pixels as packed bytes, three to each.
static_assert(sizeof(Rgb) == 3);

namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& image) {
    std::vector<uint8_t> png;
    stbi_write_png_to_func(Append, &png, image.width, image.height, 3, image.pixels.data(), image.width * 3);
    return png;
}
