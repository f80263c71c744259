#include "tools/settings/window_layout.h"

namespace veltrane {

int scaledLength(int length, int fromDpi, int toDpi)
{
    if (fromDpi <= 0 || toDpi <= 0 || fromDpi == toDpi)
        return length;
    // Rounded to the nearest pixel, halves away from zero, as MulDiv does.
    const long long product = static_cast<long long>(length) * toDpi;
    return static_cast<int>((product + (product >= 0 ? fromDpi / 2 : -fromDpi / 2)) / fromDpi);
}

Box anchoredBox(const Box &start, int startWidth, int startHeight, int startDpi, Anchoring anchoring,
                int width, int height, int dpi)
{
    const auto scaled = [&](int length) { return scaledLength(length, startDpi, dpi); };
    const int dx = width - scaled(startWidth), dy = height - scaled(startHeight);
    Box box{scaled(start.left), scaled(start.top), scaled(start.right), scaled(start.bottom)};
    const int boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
    box.left += anchoring.moveX ? dx : 0;
    box.top += anchoring.moveY ? dy : 0;
    box.right = box.left + boxWidth + (anchoring.growX ? dx : 0);
    box.bottom = box.top + boxHeight + (anchoring.growY ? dy : 0);
    return box;
}

} // namespace veltrane
