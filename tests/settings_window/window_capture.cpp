/*
 * Copies a window's rectangle from the screen into a memory bitmap, reads it back as 24-bit rows
 * and writes these behind the two BMP headers. One info header both tells GetDIBits which format
 * to deliver and goes into the file, so pixels and description agree. The file is opened only
 * after the pixels have been read.
 */
#include "tests/settings_window/window_capture.h"

#include <algorithm>
#include <fstream>
#include <vector>

bool captureWindow(HWND window, const std::filesystem::path &file)
{
    RECT area;
    if (!GetWindowRect(window, &area))
        return false;
    // A maximised window's frame lies beyond the screen, where there is nothing to copy.
    area.left = std::max<LONG>(area.left, 0);
    // Clipping is to the primary monitor, whose top left corner is 0,0.
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, GetSystemMetrics(SM_CXSCREEN));
    area.bottom = std::min<LONG>(area.bottom, GetSystemMetrics(SM_CYSCREEN));
    const int width = area.right - area.left, height = area.bottom - area.top;
    // From the screen, not from the window's own painting: the picture is
    // what a player would see.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const bool copied =
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT);
    // GetDIBits needs a bitmap that is not selected into a device context.
    SelectObject(memory, previous);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    // A positive height means bottom-up rows.
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // BMP rows are padded to four bytes: a width of 5 gives 15 bytes, rounded up to 16.
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::vector<char> pixels(rowBytes * static_cast<DWORD>(height));
    const bool read = copied && GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                                          reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS) == height;
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!read)
        return false;

    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42; // "BM"
    fileHeader.bfOffBits = sizeof fileHeader + sizeof header;
    fileHeader.bfSize = fileHeader.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char *>(&fileHeader), sizeof fileHeader);
    out.write(reinterpret_cast<const char *>(&header), sizeof header);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    // A failed open also ends here as false.
    return out.good();
}
