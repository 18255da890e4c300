/*
 * Has a window paint into a top-down 32-bit bitmap in memory, copies the pixels into a Capture,
 * then counts colours in it or writes it out as a BMP. A Capture owns its pixels, so counting and
 * writing need neither the window nor GDI. Counting compares whole 32-bit values, which works
 * because CaptureClient clears each pixel's top byte first.
 */
#include "tests/windows/window/window_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int Capture::Count(const PixelRect& rect, uint32_t colour) const {
    int count = 0;
    // Right and bottom are exclusive, and clipping keeps At, which checks no bounds, inside the
    // pixels: at width 100, a rectangle from -4 to 120 scans x from 0 to 99.
    for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, height); ++y)
        for (int x = std::max(rect.left, 0); x < std::min(rect.right, width); ++x) count += At(x, y) == colour;
    return count;
}

Capture CaptureClient(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    Capture capture;
    capture.width = client.right;
    capture.height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = capture.width;
    info.bmiHeader.biHeight = -capture.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(hwnd);
    HDC dc = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    PrintWindow(hwnd, dc, PW_CLIENTONLY);
    // GDI may batch drawing calls, so they must be finished before bits is read directly.
    GdiFlush();
    capture.pixels.resize(size_t(capture.width) * size_t(capture.height));
    std::memcpy(capture.pixels.data(), bits, capture.pixels.size() * 4);
    for (uint32_t& pixel : capture.pixels) pixel &= 0xFFFFFF;  // 32-bit DIB pixels are 0x00RRGGBB
    // A bitmap still selected into a device context cannot be deleted.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(hwnd, screen);
    return capture;
}

bool WriteBmp(const Capture& capture, const std::wstring& path) {
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, rounded up to 16.
    int rowBytes = (capture.width * 3 + 3) / 4 * 4;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = file.bfOffBits + DWORD(rowBytes * capture.height);
    header.biSize = sizeof(header);
    header.biWidth = capture.width;
    header.biHeight = capture.height;  // bottom-up rows
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return false;
    bool written = std::fwrite(&file, sizeof(file), 1, out) == 1 && std::fwrite(&header, sizeof(header), 1, out) == 1;
    std::vector<unsigned char> row(size_t(rowBytes), 0);
    for (int y = capture.height - 1; written && y >= 0; --y) {
        for (int x = 0; x < capture.width; ++x) {
            uint32_t pixel = capture.At(x, y);
            row[size_t(x) * 3] = pixel & 0xFF;
            row[size_t(x) * 3 + 1] = (pixel >> 8) & 0xFF;
            row[size_t(x) * 3 + 2] = (pixel >> 16) & 0xFF;
        }
        written = std::fwrite(row.data(), row.size(), 1, out) == 1;
    }
    // The file is closed even after a failed write, and buffered data may fail only at the close,
    // so both results count.
    return std::fclose(out) == 0 && written;
}
