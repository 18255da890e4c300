// A window's client area as the window paints it, read back through PrintWindow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "tools/spectrum-view/window_layout.h"

struct Capture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, rows from the top

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Pixels of `colour` in the rectangle.
    int Count(const PixelRect& rect, uint32_t colour) const;
};

// The client area; PrintWindow has the window paint it through WM_PRINTCLIENT.
Capture CaptureClient(HWND hwnd);

// The capture as a 24-bit BMP file; false when it cannot be written.
bool WriteBmp(const Capture& capture, const std::wstring& path);
