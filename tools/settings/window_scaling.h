// The settings window's controls at any size and on any screen: where each
// starts, how small the window may get, and the screen it must fit. The
// arithmetic is window_layout's; this is its Win32 side.
#pragma once

#include <vector>

#include "tools/settings/win32.h"
#include "tools/settings/window_layout.h"

namespace veltrane::gui {

/// The window's DPI: that of its screen under per-monitor awareness.
int dpiOf(HWND window);

class WindowScaling {
  public:
    /// Notes where each control of dialog starts and how small the window may
    /// get: the findings list gives up its height down to a few lines, nothing else moves.
    void start(HWND dialog);
    bool started() const { return startClient_.cx != 0; }
    /// The controls at their places for a client area of width x height at
    /// the window's DPI now.
    void layOut(HWND dialog, int width, int height) const;
    /// The smallest the window may be made at dpi, frame included.
    POINT minimumTrack(int dpi) const;
    /// Never taller or wider than the work area of its screen, and inside it.
    void fitToScreen(HWND dialog) const;

  private:
    // A control that follows the window's right or bottom edge, or grows with it.
    struct Anchor {
        int id;
        Anchoring anchoring;
        Box start{}; ///< in client coordinates, as laid out by the template at the first scaling
    };
    static std::vector<Anchor> startAnchors();

    std::vector<Anchor> anchors_ = startAnchors();
    SIZE startClient_{};
    int startDpi_ = 96;    ///< the scaling the template was first laid out at
    POINT minimumTrack_{}; ///< at startDpi_
};

} // namespace veltrane::gui
