// The spectrogram drawn, with its text in a real font, as PNG or SVG bytes, on the platform's canvas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/apo-host/picture_canvas.h"
#include "tools/apo-host/spectrogram.h"

// SVG for a name ending in ".svg" in any case, PNG for any other.
PictureFormat PictureFormatFor(const std::string& path);

// What the title line says: the input, and the rate and channels of its stream; and the note of
// the audio no spectrum holds, empty when there is none.
struct PictureHeading {
    std::string input;
    UINT32 rate;
    UINT32 channels;
    std::string unanalysed;
};

// The formats this build draws, as the help says.
std::string PictureFormatsText();

// ToolError for a format this build does not draw (SVG on Windows), before any work.
void CheckPictureFormat(PictureFormat format);

// ToolError when the format is not drawn here or the drawing fails.
std::vector<uint8_t> DrawSpectrogram(const SpectrogramColumns& spectra, const PictureHeading& heading,
                                     PictureFormat format);
