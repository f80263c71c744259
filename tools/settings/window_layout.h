// Where a control of the settings window goes when the window is resized or
// moved to a screen of another scaling: apart from Win32, so that a table of
// sizes and scalings tests it natively.
#pragma once

namespace veltrane {

/// A rectangle in pixels of the window's client area.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box &other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

/// How a control follows the window's right and bottom edges.
struct Anchoring {
    bool moveX = false, moveY = false; ///< keeps its distance to the right, bottom edge
    bool growX = false, growY = false; ///< takes the width, height the window gains
};

/// The control's place in a client area of width x height at dpi, given its
/// place start in the template's client area startWidth x startHeight as
/// first laid out at startDpi. The template's places scale with the dpi (as
/// Windows scales the dialog's font and controls), then the edges follow.
Box anchoredBox(const Box &start, int startWidth, int startHeight, int startDpi, Anchoring anchoring,
                int width, int height, int dpi);

/// A length laid out at fromDpi, at toDpi.
int scaledLength(int length, int fromDpi, int toDpi);

} // namespace veltrane
