#include "tools/apo-host/spectrogram_picture.h"

#include <algorithm>

PictureFormat PictureFormatFor(const std::string& path) {
    std::string end = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    std::transform(end.begin(), end.end(), end.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return end == ".svg" ? PictureFormat::Svg : PictureFormat::Png;
}
